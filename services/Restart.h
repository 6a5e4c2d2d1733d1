// Restarting the unit: "rst", then the wait for the unit to come back.
#pragma once

#include <functional>

#include "link/CommandChannel.h"

namespace kvx {

enum class RestartOutcome {
    NotAcknowledged,  // the unit did not accept "rst": nothing to report
    Restarted,        // it came back
    NotBack,          // it did not come back in time
};

// Sends "rst" (2000 ms) and, once the unit has acknowledged it, calls waitForReturn, which waits
// until the unit is back and identified and says whether it is.
RestartOutcome RestartUnit(CommandChannel& channel, const std::function<bool()>& waitForReturn);

}  // namespace kvx
