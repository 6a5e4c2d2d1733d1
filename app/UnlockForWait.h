// Lets other threads take a lock that this thread holds (once) for the length of a wait, and
// takes it back on every path out of the wait.
#pragma once

namespace kvx {

template <class Mutex>
class TUnlockForWait {
public:
    explicit TUnlockForWait(Mutex& mutex) : mutex_(mutex) { mutex_.unlock(); }
    ~TUnlockForWait() { mutex_.lock(); }
    TUnlockForWait(const TUnlockForWait&) = delete;
    TUnlockForWait& operator=(const TUnlockForWait&) = delete;

private:
    Mutex& mutex_;
};

}  // namespace kvx
