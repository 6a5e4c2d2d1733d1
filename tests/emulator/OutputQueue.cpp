/*
 * Pump drains queued steps in order into the pty master and returns as soon as the front step
 * cannot finish: a pause still running, a vanish waiting for the tool to read, or a write the pty
 * refuses. Progress is kept in the front step (its sent count, its give-up time) and in
 * pauseUntil_, which pause and vanish steps share, so Clear resets both along with the queue.
 */
#include "emulator/OutputQueue.h"

#include <unistd.h>

#include <cerrno>

namespace kvxemu {
namespace {

// Time for written bytes to pass the pty's buffer into what the tool can read.
constexpr auto kVanishSettle = std::chrono::milliseconds(20);
// After the one settle wait, unread bytes are rechecked this often until none remain or the step's
// give-up time passes.
constexpr auto kVanishRecheck = std::chrono::milliseconds(5);
constexpr auto kVanishMaxWait = std::chrono::seconds(1);

}  // namespace

void OutputQueue::Write(std::string bytes, std::uint64_t lines) {
    // A run with only lines still queues, so its lines are credited after the runs queued before
    // it.
    if (bytes.empty() && lines == 0) {
        return;
    }
    steps_.push_back({Step::Kind::Write, std::move(bytes), 0, {}, lines, {}});
}

void OutputQueue::Pause(Clock::duration duration) {
    if (duration > Clock::duration::zero()) {
        steps_.push_back({Step::Kind::Pause, {}, 0, duration, 0, {}});
    }
}

void OutputQueue::Vanish() {
    steps_.push_back({Step::Kind::Vanish, {}, 0, {}, 0, {}});
}

void OutputQueue::Clear() {
    steps_.clear();
    pauseUntil_.reset();
    blocked_ = false;
}

OutputQueue::PumpResult OutputQueue::Pump(const Pty& port, Clock::time_point now) {
    const int fd = port.Master();
    PumpResult result;
    blocked_ = false;
    while (!steps_.empty()) {
        Step& step = steps_.front();
        switch (step.kind) {
            case Step::Kind::Pause:
                if (!pauseUntil_) {
                    // Fixed on the first pump that reaches this step, so a pause counts from when
                    // earlier steps finished, not from when it was queued.
                    pauseUntil_ = now + step.pause;
                }
                if (now < *pauseUntil_) {
                    return result;
                }
                pauseUntil_.reset();
                steps_.pop_front();
                break;
            case Step::Kind::Vanish:
                if (!pauseUntil_) {
                    pauseUntil_ = now + kVanishSettle;
                    step.giveUpAt = now + kVanishMaxWait;
                }
                if (now < *pauseUntil_) {
                    return result;
                }
                if (port.Unread() > 0 && now < step.giveUpAt) {
                    pauseUntil_ = now + kVanishRecheck;
                    return result;
                }
                pauseUntil_.reset();
                steps_.pop_front();
                result.vanish = true;
                // Returns at once so the caller handles the vanish before anything queued after it
                // goes out.
                return result;
            case Step::Kind::Write:
                while (step.sent < step.bytes.size()) {
                    const ssize_t n =
                        ::write(fd, step.bytes.data() + step.sent, step.bytes.size() - step.sent);
                    if (n > 0) {
                        step.sent += static_cast<std::size_t>(n);
                    } else if (n < 0 && errno == EINTR) {
                        continue;
                    } else if (n < 0 && errno == EAGAIN) {
                        blocked_ = true;
                        return result;
                    } else {
                        // The pty is gone from under us; nothing queued can reach anyone.
                        Clear();
                        return result;
                    }
                }
                result.linesDone += step.lines;
                steps_.pop_front();
                break;
        }
    }
    return result;
}

}  // namespace kvxemu
