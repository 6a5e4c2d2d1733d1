// The raw baseline of the device benchmarks: a pseudo-terminal opened as the tool opens its port
// and driven with plain system calls, to put the tool's own cost beside the bare cost of the
// same exchanges over the same kind of port.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kvxbench {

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
            if (answer_.find("\n*\n* OK\n") != std::string::npos ||
                answer_.find("\n*\n* FAIL\n") != std::string::npos)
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

// One line of a series of timings in milliseconds: its median and 10th and 90th percentiles.
inline void PrintMs(const char* name, const std::vector<double>& ms) {
    std::printf("  %-34s median %8.3f ms   10th %8.3f   90th %8.3f\n", name, Median(ms),
                Percentile(ms, 10), Percentile(ms, 90));
}

}  // namespace kvxbench
