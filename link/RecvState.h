#pragma once

#include <cstdint>

namespace kvx {

// Outcome of one command exchange.
enum TRecvState : std::uint8_t {
    RECV_NOP = 0,      // nothing sent, or the command port closed during the wait
    RECV_WAITING = 1,  // a command was written and its answer is awaited
    RECV_OK = 2,       // the answer ended with the OK terminator
    RECV_FAIL = 3,     // the answer ended with the FAIL terminator
    RECV_TIMEOUT = 4,  // no terminator arrived in time
    RECV_ERROR = 5,    // writing the command or waiting raised an error
};

// The command went out and its answer did not come back whole (none in time, or the port
// closed during the wait): the unit may have carried it out. A port that closed before the write
// gives RECV_NOP too and is not told apart. RECV_ERROR is no lost answer: the command could not
// be written.
constexpr bool AnswerLost(TRecvState s) {
    return s == RECV_TIMEOUT || s == RECV_NOP;
}

}  // namespace kvx
