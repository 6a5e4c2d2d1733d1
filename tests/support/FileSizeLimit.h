#pragma once

#include <signal.h>
#include <sys/resource.h>

#include "storage/FileSizeSignal.h"

namespace kvxtest {

// Limits the size of the files this process writes (ulimit -f) for the life of the object, so
// that every write past it fails, for root as for anyone: a full disk that needs no mount. The
// limit and the action of SIGXFSZ in force before come back after. Meanwhile SIGXFSZ is ignored
// as the tool ignores it (a write past the limit fails with EFBIG), or left to its default action,
// which ends the process, as at a program's start before the tool ignores it.
class FileSizeLimit {
public:
    enum class Signal { IgnoredAsTheToolDoes, Default };

    explicit FileSizeLimit(rlim_t bytes, Signal signal = Signal::IgnoredAsTheToolDoes) {
        ::sigaction(SIGXFSZ, nullptr, &action_);
        if (signal == Signal::IgnoredAsTheToolDoes) {
            kvx::IgnoreFileSizeSignal();
        } else {
            struct sigaction standard {};
            standard.sa_handler = SIG_DFL;
            sigemptyset(&standard.sa_mask);
            ::sigaction(SIGXFSZ, &standard, nullptr);
        }
        ok_ = ::getrlimit(RLIMIT_FSIZE, &saved_) == 0;
        rlimit limited = saved_;
        limited.rlim_cur = bytes;
        ok_ = ok_ && ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    ~FileSizeLimit() {
        if (ok_)
            ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::sigaction(SIGXFSZ, &action_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

    bool ok() const { return ok_; }

private:
    struct sigaction action_ {};
    rlimit saved_{};
    bool ok_ = false;
};

}  // namespace kvxtest
