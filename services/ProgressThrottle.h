// Which progress values are worth a hand-over to the UI thread: a gauge moved after every
// 512-byte block repaints hundreds of times a second and costs the transfer more than the
// commands themselves, with nothing more to see. The first value, the last one and one at least
// every interval pass.
#pragma once

#include <QtGlobal>
#include <chrono>
#include <optional>

namespace kvx {

class ProgressThrottle {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kInterval{40};

    // A new range: the next value passes.
    void Start(quint32 maximum) {
        maximum_ = maximum;
        last_.reset();
    }
    // True when `value` should be shown now.
    bool Due(quint32 value, Clock::time_point now = Clock::now()) {
        if (last_ && value < maximum_ && now - *last_ < kInterval)
            return false;
        last_ = now;
        return true;
    }

private:
    quint32 maximum_ = 0;
    std::optional<Clock::time_point> last_;
};

}  // namespace kvx
