#pragma once

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace kvxbench {

// For the life of a benchmark: Qt's offscreen platform unless another is chosen, and a settings
// folder of its own, so a run never touches the user's settings.
class BenchEnvironment {
public:
    BenchEnvironment() {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char folder[] = "/tmp/kvx-bench-XXXXXX";
        if (mkdtemp(folder) != nullptr) {
            settings_ = folder;
            setenv("XDG_CONFIG_HOME", folder, 1);
        }
    }
    ~BenchEnvironment() {
        std::error_code ignored;
        if (!settings_.empty())
            std::filesystem::remove_all(settings_, ignored);
    }
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

private:
    std::string settings_;
};

// The word a figure's line ends with: "met", or "MISSED" for a reader to grep.
inline const char* Verdict(bool met) {
    return met ? "met" : "MISSED";
}

// The system's load averages, to be printed beside the figures they may have spoilt.
inline std::string LoadAverage() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

// Context switches of the whole process so far (its threads, the emulator's included):
// voluntary ones are the waits for another thread or for the port.
struct ContextSwitches {
    long voluntary = 0;
    long involuntary = 0;

    static ContextSwitches Now() {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return {usage.ru_nvcsw, usage.ru_nivcsw};
    }
    ContextSwitches operator-(const ContextSwitches& earlier) const {
        return {voluntary - earlier.voluntary, involuntary - earlier.involuntary};
    }
};

}  // namespace kvxbench
