// A command handler's outcome, and the handler type itself.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "emulator/UnitModel.h"

namespace kvxemu {

struct Reply {
    bool ok = true;
    // OK: data lines without their "^" (the emulator adds it). FAIL: reason lines as sent.
    std::vector<std::string> lines;
    // Once the answer has gone out, the unit restarts (its ports vanish) and comes back after
    // UnitModel::restartAway in this program, as a real unit does after "rst".
    std::optional<UnitMode> restartInto;

    static Reply Ok(std::vector<std::string> data = {}) { return {true, std::move(data), {}}; }
    static Reply Fail(std::vector<std::string> reasons = {}) {
        return {false, std::move(reasons), {}};
    }

    friend bool operator==(const Reply&, const Reply&) = default;
};

// Runs on the emulator's thread with the emulator locked: it may change `unit` freely but must
// not call back into the Emulator. `args` is the command line after its word and the blanks
// that follow it ("c=IMEI" for "pget c=IMEI"). An exception becomes a FAIL answer.
using CommandHandler = std::function<Reply(std::string_view args, UnitModel& unit)>;

}  // namespace kvxemu
