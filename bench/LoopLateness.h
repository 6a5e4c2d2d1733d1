// How late the event loop serves a precise timer: the window's responsiveness while it works.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>

namespace kvxbench {

// A precise timer fires every kIntervalMs; each firing records how much later than due it came
// into a fixed histogram (no allocation, no spinning: the meter itself costs next to nothing).
class LoopLateness {
public:
    static constexpr int kIntervalMs = 2;

    LoopLateness() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kIntervalMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        counts_.fill(0);
        ticks_ = 0;
        worstNs_ = 0;
        since_.start();
        timer_.start();
    }
    void Stop() { timer_.stop(); }

    // One line: ticks, percentiles of lateness (upper bucket bounds) and the worst.
    void Print(const char* label) const {
        std::printf(
            "  %-8s lateness of a %d ms timer: %llu ticks; 50th <= %s, 99th <= %s, "
            "99.9th <= %s, worst %.1f ms; over 20 ms: %llu, over 50 ms: %llu\n",
            label, kIntervalMs, static_cast<unsigned long long>(ticks_), Bound(0.5).c_str(),
            Bound(0.99).c_str(), Bound(0.999).c_str(), static_cast<double>(worstNs_) / 1e6,
            static_cast<unsigned long long>(Over(20)), static_cast<unsigned long long>(Over(50)));
    }

private:
    // Bucket upper bounds in ms; the last bucket holds everything above.
    static constexpr std::array<double, 10> kBoundsMs{0.5, 1, 2, 5, 10, 20, 50, 100, 250, 1000};

    void Tick() {
        const qint64 elapsed = since_.nsecsElapsed();
        since_.restart();
        const qint64 lateNs = elapsed - qint64{kIntervalMs} * 1000000;
        const double lateMs = lateNs > 0 ? static_cast<double>(lateNs) / 1e6 : 0.0;
        std::size_t bucket = 0;
        while (bucket < kBoundsMs.size() && lateMs > kBoundsMs[bucket])
            ++bucket;
        ++counts_[bucket];
        ++ticks_;
        if (lateNs > worstNs_)
            worstNs_ = lateNs;
    }
    std::string Bound(double fraction) const {
        char text[24];
        std::uint64_t seen = 0;
        for (std::size_t i = 0; i < counts_.size(); ++i) {
            seen += counts_[i];
            if (ticks_ > 0 && static_cast<double>(seen) >= fraction * static_cast<double>(ticks_)) {
                if (i < kBoundsMs.size())
                    std::snprintf(text, sizeof text, "%g ms", kBoundsMs[i]);
                else
                    std::snprintf(text, sizeof text, "> %g ms", kBoundsMs.back());
                return text;
            }
        }
        return "-";
    }
    std::uint64_t Over(double ms) const {
        std::uint64_t over = 0;
        for (std::size_t i = 0; i < kBoundsMs.size(); ++i) {
            if (kBoundsMs[i] > ms)
                over += counts_[i];
        }
        return over + counts_.back();
    }

    QTimer timer_;
    QElapsedTimer since_;
    std::array<std::uint64_t, kBoundsMs.size() + 1> counts_{};
    std::uint64_t ticks_ = 0;
    qint64 worstNs_ = 0;
};

}  // namespace kvxbench
