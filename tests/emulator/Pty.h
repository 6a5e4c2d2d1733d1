// One pseudo-terminal as the unit's end of a serial port: the master is what the emulator reads
// and writes, the slave path is what the tool opens as its port.
#pragma once

#include <cstddef>
#include <string>

#include "emulator/Fd.h"

namespace kvxemu {

class Pty {
public:
    // Opens a new pair; throws std::system_error when the system has none to give.
    static Pty Open();

    int Master() const { return master_.Get(); }
    const std::string& SlavePath() const { return path_; }
    // Bytes written to the master that the tool has not read yet.
    std::size_t Unread() const;

private:
    Pty() = default;

    Fd master_;  // non-blocking
    // Held open for the pty's whole life: without it the master reads EIO while the tool has
    // the port closed, and the raw settings would fall back to the line discipline's defaults.
    Fd slave_;
    std::string path_;
};

}  // namespace kvxemu
