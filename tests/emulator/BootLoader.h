// The emulated boot loader's firmware programming: "fwupd" sessions, and the image staged in the
// serial flash that it examines whenever the unit starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kvxemu {

enum class UnitMode;
struct UnitModel;

struct BootLoaderModel {
    // The "fwupd" session that "op=init" opens: the header block, then the payload blocks.
    bool sessionOpen = false;
    std::vector<std::uint8_t> header;
    std::vector<std::uint8_t> payload;

    // What happened, for tests: the size of every "dnld" block accepted since the last
    // "op=init" (the header's included), and the `base` of every image programmed, by either
    // way, in order.
    std::vector<std::size_t> blockSizes;
    std::vector<std::uint32_t> programmed;

    // Behaviour a test may change.
    // False: the image staged in the serial flash is never taken (the unit keeps its firmware).
    bool takeStagedImage = true;
    // True: after "fwupd op=done" of an application image the unit starts it by itself
    // (its ports vanish and come back running the application firmware).
    bool restartAfterApplication = false;
    // The next start ends in this program, whatever was asked and whatever the images are.
    std::optional<UnitMode> comeBackIn;
    // Data lines the unit adds to its OK answers of "op=dnld" and "op=done".
    std::vector<std::string> answerLines;
    // The version that a programmed image whose header gives none (0) reports once it runs:
    // the firmware inside knows its own version even when the header does not say it.
    std::string unversionedImageRuns = "1.2.346";
};

// What the unit does when it starts after a restart that asked for `asked`: the boot loader
// programs a valid staged application image when it is newer than the running firmware by
// version or by build date (each compared only when the image gives it), or when the running
// firmware is corrupted; then it starts the application firmware when asked to and one is there.
// Returns the program the unit runs.
UnitMode StartUnit(UnitModel& unit, UnitMode asked);

}  // namespace kvxemu
