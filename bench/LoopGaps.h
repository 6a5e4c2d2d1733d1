// How long the window could not react: the gaps between two turns of the event loop.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace kvxbench {

// Records the time between turns of the event loop: a zero timer fires once per turn.
class LoopGaps {
public:
    LoopGaps() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (since_.isValid())
                gaps_.push_back(since_.nsecsElapsed());
            since_.restart();
        });
    }
    void Start() {
        gaps_.clear();
        since_.invalidate();
        timer_.start();
    }
    void Stop() { timer_.stop(); }
    void Print() {
        std::sort(gaps_.begin(), gaps_.end());
        if (gaps_.empty())
            return;
        const auto over = [&](double ms) {
            return gaps_.end() -
                   std::upper_bound(gaps_.begin(), gaps_.end(), static_cast<qint64>(ms * 1e6));
        };
        std::printf(
            "  event-loop turns: %zu; gap 99.9th percentile %.1f ms, longest %.1f ms "
            "(goal: at most 50); over 20 ms: %td, over 50 ms: %td\n",
            gaps_.size(), gaps_[gaps_.size() * 999 / 1000] / 1e6, gaps_.back() / 1e6, over(20),
            over(50));
    }

private:
    QTimer timer_;
    QElapsedTimer since_;
    std::vector<qint64> gaps_;
};

}  // namespace kvxbench
