#pragma once

#include <cstdint>

namespace kvx {

// Which program the connected unit runs; learnt by identification, unknown whenever a
// connection opens.
enum TDevState : std::uint8_t {
    TSTATE_UNKNOWN = 0,
    TSTATE_BOOT = 1,  // the boot loader
    TSTATE_FIRM = 2,  // the application firmware
};

}  // namespace kvx
