#pragma once

#include <sys/resource.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

namespace kvxbench {

// For the life of a benchmark: Qt's offscreen platform unless another is chosen, and one folder
// of its own that holds the user's settings and data folders (and Qt's runtime folder when the
// session gives none, which Qt would otherwise make under /tmp), so that a run never touches the
// user's files and leaves nothing behind: the folder goes with the object, on every way out of
// main. Programs the benchmark starts inherit the same folders. When the folders cannot be made
// the run would use the user's own: the constructor then says why, takes away what it made and
// ends the program with status 1.
class BenchEnvironment {
public:
    BenchEnvironment() {
        if (std::getenv("QT_QPA_PLATFORM") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        char folder[] = "/tmp/kvx-bench-XXXXXX";
        if (mkdtemp(folder) == nullptr)
            Refuse(folder);
        root_ = folder;
        Use("XDG_CONFIG_HOME", "config");
        Use("XDG_DATA_HOME", "data");
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0')
            Use("XDG_RUNTIME_DIR", "runtime");
    }
    ~BenchEnvironment() { RemoveRoot(); }
    BenchEnvironment(const BenchEnvironment&) = delete;
    BenchEnvironment& operator=(const BenchEnvironment&) = delete;

private:
    // Makes a subfolder only the user may enter (Qt insists on that for its runtime folder) and
    // points the variable at it.
    void Use(const char* variable, const char* name) {
        const std::string path = root_ + "/" + name;
        if (::mkdir(path.c_str(), 0700) != 0 || setenv(variable, path.c_str(), 1) != 0)
            Refuse(path);
    }

    [[noreturn]] void Refuse(const std::string& path) {
        std::fprintf(stderr, "no folders of its own for the run: %s: %s\n", path.c_str(),
                     std::strerror(errno));
        RemoveRoot();
        std::exit(1);
    }

    void RemoveRoot() {
        std::error_code ignored;
        if (!root_.empty())
            std::filesystem::remove_all(root_, ignored);
    }

    std::string root_;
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

// The load averages over a measurement: taken when made and again by End().
class LoadSpan {
public:
    void End() { after_ = LoadAverage(); }
    // "load <before> before, <after> after".
    std::string Text() const { return "load " + before_ + " before, " + after_ + " after"; }

private:
    std::string before_ = LoadAverage();
    std::string after_;
};

// The monotonic clock in nanoseconds, as the X server's events and a child's start are timed.
inline long long MonotonicNs() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// CPU time used by the whole process so far, in microseconds.
inline double ProcessCpuMicros() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

using Clock = std::chrono::steady_clock;

inline double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// Context switches of the whole process so far (its threads, the emulator's included), the
// voluntary ones (waits for another thread or for the port) and the others together.
inline long ContextSwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// What a piece of work took since the stopwatch was made or restarted: wall-clock time, CPU time
// of the whole process (its threads, the emulator's included) and the process's context switches.
class Stopwatch {
public:
    struct Lap {
        double wallMicros = 0;
        double cpuMicros = 0;
        long switches = 0;

        double WallMs() const { return wallMicros / 1000; }
        double CpuMs() const { return cpuMicros / 1000; }
    };

    Stopwatch() { Restart(); }
    void Restart() {
        switches_ = ContextSwitches();
        cpu_ = ProcessCpuMicros();
        start_ = Clock::now();
    }
    Lap Read() const {
        const double wall = MicrosSince(start_);
        const double cpu = ProcessCpuMicros() - cpu_;
        return {wall, cpu, ContextSwitches() - switches_};
    }

private:
    long switches_ = 0;
    double cpu_ = 0;
    Clock::time_point start_;
};

}  // namespace kvxbench
