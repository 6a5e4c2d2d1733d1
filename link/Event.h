#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace kvx {

// An auto-reset event: Set wakes one waiter (or the next one to wait) and the successful wait
// clears it again. Created non-signalled.
class TEvent {
public:
    void Set() {
        {
            std::lock_guard lock(mutex_);
            signalled_ = true;
        }
        cv_.notify_one();
    }

    void Reset() {
        std::lock_guard lock(mutex_);
        signalled_ = false;
    }

    // True when the event was set within the time-out; the event is then clear again.
    bool WaitFor(int timeoutMs) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                          [this] { return signalled_; }))
            return false;
        signalled_ = false;
        return true;
    }

    // True when the event was set before the deadline; the event is then clear again.
    bool WaitUntil(std::chrono::steady_clock::time_point deadline) {
        std::unique_lock lock(mutex_);
        if (!cv_.wait_until(lock, deadline, [this] { return signalled_; }))
            return false;
        signalled_ = false;
        return true;
    }

    bool IsSet() const {
        std::lock_guard lock(mutex_);
        return signalled_;
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

}  // namespace kvx
