// Start-up cost: starts the tool's start-up probe and a minimal Qt window alternately, each until
// its window has settled (no painting for a while after the last start-up frame), and compares
// each tool run with the minimal run beside it: those paired ratios, of wall time to the first
// frame, to the settled frame and of CPU time, with their spread, so that the machine's drift
// between runs stays out of the ratio. Then the cost of ApplyLanguage on the full window (median
// of 100 switches between English and Russian), which runs again whenever the settings dialog
// closes with OK.
// Usage: bench_startup [runs]   (default 30). The platform is QT_QPA_PLATFORM's, else xcb when
// DISPLAY is set, else offscreen; under Xvfb: xvfb-run -a build/bench/bench_startup
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/RawPort.h"

extern char** environ;

namespace {

using kvxbench::Percentile;

struct StartUp {
    double firstMs = 0;    // spawn to the end of the first frame
    double settledMs = 0;  // spawn to the end of the last start-up frame
    double cpuMs = 0;      // CPU the process used up to that frame
};

long long MonotonicNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

// Runs a program with one argument and returns its first output line (empty on failure).
std::string FirstLineOf(const std::string& program, const std::string& argument) {
    const std::string command = program + " " + argument + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    const int status = pclose(pipe);
    return read && status == 0 ? std::string(line) : std::string();
}

// Runs the probe until it reports its settled frame; nothing on failure.
std::optional<StartUp> Measure(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Qt's start-up chatter would only clutter the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};

    const long long start = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    std::string out;
    char buffer[128];
    while (out.find('\n') == std::string::npos) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    std::istringstream line(out);
    std::string word;
    long long first = 0;
    long long settled = 0;
    long long cpu = 0;
    if (!(line >> word >> first >> settled >> cpu) || word != "painted")
        return std::nullopt;
    return StartUp{static_cast<double>(first - start) / 1e6,
                   static_cast<double>(settled - start) / 1e6, static_cast<double>(cpu) / 1e6};
}

void PrintSeries(const char* what, const std::vector<double>& values, const char* unit) {
    std::printf("  %-28s median %7.2f%s  (25th %.2f, 75th %.2f, 10th %.2f, 90th %.2f)\n", what,
                Percentile(values, 50), unit, Percentile(values, 25), Percentile(values, 75),
                Percentile(values, 10), Percentile(values, 90));
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    const std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string tool = (dir / "startup_probe_tool").string();
    const std::string minimal = (dir / "startup_probe_minimal").string();

    // A real display when there is one (that is what users start on), else the offscreen one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    // The probe must not touch the user's own settings.
    char settings[] = "/tmp/kvx-bench-startup-XXXXXX";
    if (mkdtemp(settings) == nullptr)
        return 1;
    setenv("XDG_CONFIG_HOME", settings, 1);

    // One untimed run each warms the file cache.
    Measure(tool);
    Measure(minimal);

    std::vector<double> toolFirst, toolSettled, toolCpu, minFirst, minSettled, minCpu;
    std::vector<double> firstRatio, settledRatio, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        // Which of the pair goes first alternates, so neither always meets a warmer machine.
        const bool toolFirstInPair = i % 2 == 0;
        std::optional<StartUp> t = toolFirstInPair ? Measure(tool) : std::nullopt;
        const std::optional<StartUp> m = Measure(minimal);
        if (!toolFirstInPair)
            t = Measure(tool);
        if (!t || !m) {
            std::fprintf(stderr, "a probe failed to show its window\n");
            return 1;
        }
        toolFirst.push_back(t->firstMs);
        toolSettled.push_back(t->settledMs);
        toolCpu.push_back(t->cpuMs);
        minFirst.push_back(m->firstMs);
        minSettled.push_back(m->settledMs);
        minCpu.push_back(m->cpuMs);
        firstRatio.push_back(t->firstMs / m->firstMs);
        settledRatio.push_back(t->settledMs / m->settledMs);
        cpuRatio.push_back(t->cpuMs / m->cpuMs);
    }
    std::filesystem::remove_all(settings);

    std::printf("runs: %d pairs (platform %s)\n", runs, std::getenv("QT_QPA_PLATFORM"));
    std::printf("tool main window:\n");
    PrintSeries("first frame", toolFirst, " ms");
    PrintSeries("settled frame", toolSettled, " ms");
    PrintSeries("CPU to settled", toolCpu, " ms");
    std::printf("minimal Qt window:\n");
    PrintSeries("first frame", minFirst, " ms");
    PrintSeries("settled frame", minSettled, " ms");
    PrintSeries("CPU to settled", minCpu, " ms");
    std::printf("paired ratios, tool / minimal:\n");
    PrintSeries("first frame", firstRatio, "");
    PrintSeries("settled frame", settledRatio, "");
    PrintSeries("CPU to settled", cpuRatio, "");
    const double settled = Percentile(settledRatio, 50);
    std::printf("settled-frame ratio %.2f (goal: at most 1.5) %s\n", settled,
                settled <= 1.5 ? "met" : "MISSED");

    double median = 0;
    double p90 = 0;
    int switches = 0;
    const std::string language = FirstLineOf((dir / "startup_probe_language").string(), "100");
    if (std::sscanf(language.c_str(), "applylanguage %lf %lf %d", &median, &p90, &switches) != 3) {
        std::fprintf(stderr, "the language probe failed\n");
        return 1;
    }
    std::printf(
        "ApplyLanguage, full window, %d switches: median %.2f ms, p90 %.2f ms "
        "(goal: median under 20 ms)\n",
        switches, median, p90);
    return 0;
}
