// The raw baseline of the device benchmarks: a pseudo-terminal opened as the tool opens its port
// and driven with plain system calls, to put the tool's own cost beside the bare cost of the
// same exchanges over the same kind of port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace kvxbench {

// An answer's terminator, OK or FAIL, in what was received.
inline bool Answered(const std::string& received) {
    return received.find("\n*\n* OK\n") != std::string::npos ||
           received.find("\n*\n* FAIL\n") != std::string::npos;
}

class RawPort {
public:
    explicit RawPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0)
            return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    ~RawPort() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    RawPort(const RawPort&) = delete;
    RawPort& operator=(const RawPort&) = delete;

    bool Open() const { return fd_ >= 0; }

    // Writes the command and its LF, then reads until the answer's OK or FAIL terminator; false
    // when the port fails or nothing comes for two seconds. The answer stays in Answer().
    bool Exchange(std::string_view command) {
        line_.assign(command);
        line_ += '\n';
        if (::write(fd_, line_.data(), line_.size()) != static_cast<ssize_t>(line_.size()))
            return false;
        answer_.clear();
        char buffer[4096];
        for (;;) {
            if (Answered(answer_))
                return true;
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                return false;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return false;
            answer_.append(buffer, static_cast<size_t>(n));
        }
    }
    const std::string& Answer() const { return answer_; }

private:
    int fd_;
    std::string line_;
    std::string answer_;
};

// The raw baseline with the one hop the tool's design keeps: the command is written on the
// calling thread, as a worker writes it, but the answer is read on a thread of its own, which
// hands the complete answer over to the waiting writer (a mutex and a condition variable, as the
// tool's event), as the window's UI thread does. What it takes beyond RawPort is the cost of that
// hop alone, with nothing of the tool in it.
class HopPort {
public:
    explicit HopPort(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_NOCTTY)) {
        if (fd_ < 0 || ::pipe(wake_) != 0)
            return;
        termios tio{};
        ::tcgetattr(fd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(fd_, TCSANOW, &tio);
        reader_ = std::thread([this] { ReadLoop(); });
    }
    ~HopPort() {
        if (reader_.joinable()) {
            const char stop = 0;
            [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
            reader_.join();
        }
        for (const int fd : {fd_, wake_[0], wake_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    HopPort(const HopPort&) = delete;
    HopPort& operator=(const HopPort&) = delete;

    bool Open() const { return reader_.joinable(); }

    // As RawPort::Exchange.
    bool Exchange(std::string_view command) {
        line_.assign(command);
        line_ += '\n';
        {
            std::lock_guard lock(mutex_);
            answer_.clear();
            answered_ = false;
        }
        if (::write(fd_, line_.data(), line_.size()) != static_cast<ssize_t>(line_.size()))
            return false;
        std::unique_lock lock(mutex_);
        return answeredEvent_.wait_for(lock, std::chrono::seconds(2), [&] { return answered_; });
    }
    std::string Answer() const {
        std::lock_guard lock(mutex_);
        return answer_;
    }

private:
    void ReadLoop() {
        char buffer[4096];
        for (;;) {
            pollfd p[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
            if (::poll(p, 2, -1) < 0 || p[1].revents != 0)
                return;
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n <= 0)
                return;
            std::lock_guard lock(mutex_);
            answer_.append(buffer, static_cast<size_t>(n));
            if (!answered_ && Answered(answer_)) {
                answered_ = true;
                answeredEvent_.notify_one();
            }
        }
    }

    int fd_;
    int wake_[2] = {-1, -1};  // ends the reader
    std::string line_;
    mutable std::mutex mutex_;
    std::condition_variable answeredEvent_;
    std::string answer_;
    bool answered_ = false;
    std::thread reader_;
};

// Figures of a series of timings.
inline double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<size_t>(p / 100.0 * static_cast<double>(values.size() - 1));
    return values[index];
}

inline double Median(std::vector<double> values) {
    return Percentile(std::move(values), 50);
}

// Each run's time less the baseline of the same run and less `pause`: pairs taken in the same run
// share the machine's drift, which the difference leaves out.
inline std::vector<double> PairedBeyond(const std::vector<double>& runs,
                                        const std::vector<double>& baseline, double pause) {
    std::vector<double> beyond;
    for (std::size_t i = 0; i < runs.size() && i < baseline.size(); ++i)
        beyond.push_back(runs[i] - baseline[i] - pause);
    return beyond;
}

// Each run's time over the baseline of the same run.
inline std::vector<double> PairedRatios(const std::vector<double>& runs,
                                        const std::vector<double>& baseline) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < runs.size() && i < baseline.size(); ++i)
        ratios.push_back(runs[i] / baseline[i]);
    return ratios;
}

// What a user waits for an operation started in the window, from the action to the unlock with
// the deliberate pause of `pause` ms included, beside the same exchanges done raw in the same
// runs: its median and spread, and its median ratio to raw, run by run.
inline void PrintUserWait(const char* name, const std::vector<double>& windowMs,
                          const std::vector<double>& rawMs, double pause) {
    const std::vector<double> ratios = PairedRatios(windowMs, rawMs);
    std::printf(
        "  %s: a user waits %.2f ms (10th %.2f, 90th %.2f; the %.0f ms deliberate unlock "
        "included) = %.2f x raw\n",
        name, Median(windowMs), Percentile(windowMs, 10), Percentile(windowMs, 90), pause,
        Median(ratios));
}

// The verdict on a goal of at most `goalRatio` x raw, and what the raw baseline with the hop
// measured beside it: `tool`, `raw` and `hop` are figures of the same runs (medians of the time
// per command or per run). What the tool takes beyond raw is its own time, the hop of its design
// included; the hop's figure says how much of that a bare hop takes.
inline void PrintGoalAndHop(double tool, double raw, double hop, double goalRatio) {
    const double ratio = tool / raw;
    std::printf("  goal: at most %.2f x raw: %.2f x, %s\n", goalRatio, ratio,
                ratio <= goalRatio ? "met" : "MISSED");
    std::printf("  raw + hop (raw, the answer read on a second thread and handed over): %.2f x raw",
                hop / raw);
    if (tool > raw)
        std::printf("; it adds to raw %.0f%% of what the tool adds\n",
                    (hop - raw) / (tool - raw) * 100);
    else
        std::printf("; the tool added nothing to raw in these runs\n");
}

// One line of a series of timings in milliseconds: its median and 10th and 90th percentiles.
inline void PrintMs(const char* name, const std::vector<double>& ms) {
    std::printf("  %-34s median %8.3f ms   10th %8.3f   90th %8.3f\n", name, Median(ms),
                Percentile(ms, 10), Percentile(ms, 90));
}

}  // namespace kvxbench
