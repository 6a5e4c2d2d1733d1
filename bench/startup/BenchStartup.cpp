// Start-up cost: starts the tool's start-up probe and a minimal Qt window like the tool's (a main
// window with a menu bar and a tab widget) alternately, each until its window has settled (no
// painting for a while after the last start-up frame), and compares each tool run with the
// minimal run beside it: those paired ratios, of the whole process's wall time to its mapped
// window, to the first frame, to the settled frame and of CPU time, with their spread, so that
// the machine's drift between runs stays out of the ratio. The window counts as mapped when the X
// server maps it, as a connection of the benchmark's own sees it (MapWatch); on a platform
// without an X server there is no such event, and no figure or verdict for it. Goals: the mapped
// window and the settled frame each at most 1.5 x the minimal window's. Then the cost of
// ApplyLanguage on the full window (median of 100 switches between English and Russian), which
// runs again whenever the settings dialog closes with OK.
//
// The probes get the settings, data and runtime folders of one folder of the benchmark's own,
// which goes when the benchmark ends, whichever way it ends (a probe that fails, hangs past a
// minute or is interrupted included).
//
// Usage: bench_startup [runs]   (default 30). The platform is QT_QPA_PLATFORM's, else xcb when
// DISPLAY is set, else offscreen; on an X server, as the goals mean it (xvfb-run: Debian's xvfb):
//   QT_QPA_PLATFORM=xcb xvfb-run -a build/bench/bench_startup
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/startup/MapWatch.h"

extern char** environ;

namespace {

using kvxbench::MonotonicNs;
using kvxbench::Percentile;

struct StartUp {
    double mappedMs = 0;   // spawn to the X server's map of the window; 0 without an X server
    double firstMs = 0;    // spawn to the end of the first frame
    double settledMs = 0;  // spawn to the end of the last start-up frame
    double cpuMs = 0;      // CPU the process used up to that frame
};

// A probe that has not written its line by then is taken for hung.
constexpr int kProbeDeadlineMs = 60000;
constexpr double kGoalMappedRatio = 1.5;
constexpr double kGoalSettledRatio = 1.5;
constexpr double kGoalLanguageMs = 20;

// Set by SIGINT, SIGTERM and SIGHUP: the run stops at once and still removes its folder.
volatile sig_atomic_t interrupted = 0;

void Interrupt(int) {
    interrupted = 1;
}

// Without SA_RESTART, so that a wait for a probe returns at once.
void CatchInterrupts() {
    struct sigaction action {};
    action.sa_handler = Interrupt;
    sigemptyset(&action.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

// Waits for a program to end successfully; one still running at the deadline (monotonic
// nanoseconds) or when the run is interrupted is killed. It is reaped on every path.
bool Reap(pid_t pid, long long deadline) {
    int status = 0;
    for (;;) {
        const pid_t ended = waitpid(pid, &status, WNOHANG);
        if (ended == pid)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0 && !interrupted;
        if (ended < 0 && errno != EINTR)
            return false;
        if (interrupted || MonotonicNs() >= deadline) {
            kill(pid, SIGKILL);
            while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            return false;
        }
        usleep(1000);
    }
}

// Starts a program and reads its first output line; nothing when it could not start, ended
// without a line, failed, hung (no line, or no end, within the deadline) or the run was
// interrupted. The program is always reaped; the start time goes to `started`. With `maps`, the
// X server's map of the program's window is watched meanwhile.
std::optional<std::string> RunProbe(const std::string& program, std::vector<std::string> arguments,
                                    long long& started, kvxbench::MapWatch* maps = nullptr) {
    int fds[2];
    if (pipe(fds) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Qt's start-up chatter would only clutter the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    started = MonotonicNs();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return std::nullopt;
    }
    if (maps != nullptr)
        maps->Expect(pid);
    std::string out;
    char buffer[128];
    bool hung = false;
    while (out.find('\n') == std::string::npos && !interrupted) {
        const long long waitedMs = (MonotonicNs() - started) / 1000000;
        pollfd p[2] = {{fds[0], POLLIN, 0}, {maps != nullptr ? maps->Fd() : -1, POLLIN, 0}};
        const int ready = poll(p, 2, static_cast<int>(std::max(0LL, kProbeDeadlineMs - waitedMs)));
        if (ready > 0 && p[1].revents != 0) {
            // A connection that broke tells nothing more (the run then fails for want of the map).
            if ((p[1].revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
                maps = nullptr;
            else
                maps->Read();
            if (p[0].revents == 0)
                continue;
        }
        if (ready == 0) {
            hung = true;
            break;
        }
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (maps != nullptr)
        maps->Read();
    const std::size_t end = out.find('\n');
    if (!Reap(pid, hung ? started : started + kProbeDeadlineMs * 1000000LL) ||
        end == std::string::npos)
        return std::nullopt;
    return out.substr(0, end);
}

// Runs the probe until it reports its settled frame; nothing on failure, or when `maps` did not
// see its window mapped.
std::optional<StartUp> Measure(const std::string& program, kvxbench::MapWatch* maps) {
    long long start = 0;
    const std::optional<std::string> out = RunProbe(program, {}, start, maps);
    if (!out)
        return std::nullopt;
    std::istringstream line(*out);
    std::string word;
    long long first = 0;
    long long settled = 0;
    long long cpu = 0;
    if (!(line >> word >> first >> settled >> cpu) || word != "painted")
        return std::nullopt;
    const auto since = [start](long long t) { return static_cast<double>(t - start) / 1e6; };
    double mapped = 0;
    if (maps != nullptr) {
        if (maps->MappedAt() == 0) {
            std::fprintf(stderr, "the X server did not report the window of %s mapped\n",
                         program.c_str());
            return std::nullopt;
        }
        mapped = since(maps->MappedAt());
    }
    return StartUp{mapped, since(first), since(settled), static_cast<double>(cpu) / 1e6};
}

void PrintSeries(const char* what, const std::vector<double>& values, const char* unit) {
    std::printf("  %-28s median %7.2f%s  (25th %.2f, 75th %.2f, 10th %.2f, 90th %.2f)\n", what,
                Percentile(values, 50), unit, Percentile(values, 25), Percentile(values, 75),
                Percentile(values, 10), Percentile(values, 90));
}

int Run(int runs) {
    const std::filesystem::path dir = std::filesystem::canonical("/proc/self/exe").parent_path();
    const std::string tool = (dir / "startup_probe_tool").string();
    const std::string minimal = (dir / "startup_probe_minimal").string();

    // A real display when there is one (that is what users start on), else the offscreen one.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", std::getenv("DISPLAY") ? "xcb" : "offscreen", 1);
    // The probes must not touch the user's own settings; the folders go with `environment`.
    const kvxbench::BenchEnvironment environment;
    // Only an X server says when it maps a window.
    const std::string platform = std::getenv("QT_QPA_PLATFORM");
    std::optional<kvxbench::MapWatch> watch;
    if (platform == "xcb") {
        watch.emplace();
        if (!watch->Connected()) {
            std::fprintf(stderr, "no connection to the X server of DISPLAY\n");
            return 1;
        }
    }
    kvxbench::MapWatch* const maps = watch ? &*watch : nullptr;
    kvxbench::LoadSpan loadSpan;

    // One untimed run each warms the file cache.
    Measure(tool, maps);
    Measure(minimal, maps);

    std::vector<double> toolMapped, toolFirst, toolSettled, toolCpu;
    std::vector<double> minMapped, minFirst, minSettled, minCpu;
    std::vector<double> mappedRatio, firstRatio, settledRatio, cpuRatio;
    for (int i = 0; i < runs; ++i) {
        // Which of the pair goes first alternates, so neither always meets a warmer machine.
        const bool toolFirstInPair = i % 2 == 0;
        std::optional<StartUp> t = toolFirstInPair ? Measure(tool, maps) : std::nullopt;
        const std::optional<StartUp> m = Measure(minimal, maps);
        if (!toolFirstInPair)
            t = Measure(tool, maps);
        if (interrupted) {
            std::fprintf(stderr, "interrupted\n");
            return 1;
        }
        if (!t || !m) {
            std::fprintf(stderr, "a probe failed to show its window\n");
            return 1;
        }
        toolMapped.push_back(t->mappedMs);
        toolFirst.push_back(t->firstMs);
        toolSettled.push_back(t->settledMs);
        toolCpu.push_back(t->cpuMs);
        minMapped.push_back(m->mappedMs);
        minFirst.push_back(m->firstMs);
        minSettled.push_back(m->settledMs);
        minCpu.push_back(m->cpuMs);
        if (maps != nullptr)
            mappedRatio.push_back(t->mappedMs / m->mappedMs);
        firstRatio.push_back(t->firstMs / m->firstMs);
        settledRatio.push_back(t->settledMs / m->settledMs);
        cpuRatio.push_back(t->cpuMs / m->cpuMs);
    }

    double median = 0;
    double p90 = 0;
    int switches = 0;
    long long started = 0;
    const std::optional<std::string> language =
        RunProbe((dir / "startup_probe_language").string(), {"100"}, started);
    if (!language ||
        std::sscanf(language->c_str(), "applylanguage %lf %lf %d", &median, &p90, &switches) != 3) {
        std::fprintf(stderr, "the language probe failed\n");
        return 1;
    }
    loadSpan.End();

    std::printf("runs: %d pairs (platform %s); %s\n", runs, platform.c_str(),
                loadSpan.Text().c_str());
    const auto printRun = [maps](const std::vector<double>& mapped,
                                 const std::vector<double>& first,
                                 const std::vector<double>& settled, const std::vector<double>& cpu,
                                 const char* unit) {
        if (maps != nullptr)
            PrintSeries("mapped window (X server)", mapped, unit);
        PrintSeries("first frame", first, unit);
        PrintSeries("settled frame", settled, unit);
        PrintSeries("CPU to settled", cpu, unit);
    };
    std::printf("tool main window (whole process, from its start):\n");
    printRun(toolMapped, toolFirst, toolSettled, toolCpu, " ms");
    std::printf("minimal Qt window (menu bar, tab widget):\n");
    printRun(minMapped, minFirst, minSettled, minCpu, " ms");
    std::printf("paired ratios, tool / minimal:\n");
    printRun(mappedRatio, firstRatio, settledRatio, cpuRatio, "");
    if (maps != nullptr) {
        const double mapped = Percentile(mappedRatio, 50);
        std::printf("mapped-window ratio %.2f (goal: at most %.1f) %s\n", mapped, kGoalMappedRatio,
                    kvxbench::Verdict(mapped <= kGoalMappedRatio));
    } else {
        std::printf(
            "mapped-window ratio: no verdict on the %s platform, where no X server maps the "
            "window; run it on X: QT_QPA_PLATFORM=xcb xvfb-run -a bench_startup\n",
            platform.c_str());
    }
    const double settled = Percentile(settledRatio, 50);
    std::printf("settled-frame ratio %.2f (goal: at most %.1f) %s\n", settled, kGoalSettledRatio,
                kvxbench::Verdict(settled <= kGoalSettledRatio));
    std::printf(
        "ApplyLanguage, full window, %d switches: median %.2f ms, p90 %.2f ms "
        "(goal: median under %.0f ms) %s\n",
        switches, median, p90, kGoalLanguageMs, kvxbench::Verdict(median < kGoalLanguageMs));
    return 0;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    CatchInterrupts();
    try {
        return Run(runs);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
