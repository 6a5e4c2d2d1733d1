// What the unit still has to send on one port, in order: byte runs, pauses between them, and the
// point where the ports vanish. Writing never blocks: a run the pty cannot take yet stays at the
// front until the master is writable again.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>

#include "emulator/Pty.h"

namespace kvxemu {

class OutputQueue {
public:
    using Clock = std::chrono::steady_clock;

    // `lines` is credited to PumpResult::linesDone once the whole run has gone out.
    void Write(std::string bytes, std::uint64_t lines = 0);
    void Pause(Clock::duration duration);
    // The ports vanish here, once the tool has read what went before (or after a second):
    // a pty drops unread input when its master closes, and a real unit's bytes would have
    // reached the tool before the cable went.
    void Vanish();
    void Clear();

    bool Empty() const { return steps_.empty(); }
    // The last write met a full pty: wait for POLLOUT before pumping again.
    bool WantsWritable() const { return blocked_; }
    // A pause is running: pump again at this time.
    std::optional<Clock::time_point> Deadline() const { return pauseUntil_; }

    struct PumpResult {
        bool vanish = false;  // the queue reached its vanish point (everything before it is out)
        std::uint64_t linesDone = 0;
    };
    // Writes what is due to the port's (non-blocking) master.
    PumpResult Pump(const Pty& port, Clock::time_point now);

private:
    struct Step {
        enum class Kind { Write, Pause, Vanish } kind;
        std::string bytes;
        std::size_t sent = 0;
        Clock::duration pause{};
        std::uint64_t lines = 0;
        Clock::time_point giveUpAt{};
    };

    std::deque<Step> steps_;
    std::optional<Clock::time_point> pauseUntil_;
    bool blocked_ = false;
};

}  // namespace kvxemu
