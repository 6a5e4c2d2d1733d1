// Start-up cost: starts the tool's start-up probe and a minimal Qt window alternately, each
// until its first painted frame, and prints the median wall time of both and their ratio; then
// the cost of ApplyLanguage on the full window (median of 100 switches between English and
// Russian), which runs again whenever the settings dialog closes with OK.
// Usage: bench_startup [runs]   (default 30). The platform is QT_QPA_PLATFORM's, else xcb when
// DISPLAY is set, else offscreen; under Xvfb: xvfb-run -a build/bench/bench_startup
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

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

// Milliseconds from spawning the program to its "painted" line; negative on failure.
double TimeToFirstFrame(const std::string& program) {
    int fds[2];
    if (pipe(fds) != 0)
        return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Qt's start-up chatter would only clutter the figures.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), nullptr};

    const auto start = Clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    std::string out;
    char buffer[64];
    while (out.find('\n') == std::string::npos) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        out.append(buffer, static_cast<size_t>(n));
    }
    const auto painted = Clock::now();
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (out.rfind("painted", 0) != 0)
        return -1;
    return std::chrono::duration<double, std::milli>(painted - start).count();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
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
    TimeToFirstFrame(tool);
    TimeToFirstFrame(minimal);

    std::vector<double> toolTimes;
    std::vector<double> minimalTimes;
    for (int i = 0; i < runs; ++i) {
        const double t = TimeToFirstFrame(tool);
        const double m = TimeToFirstFrame(minimal);
        if (t < 0 || m < 0) {
            std::fprintf(stderr, "a probe failed to show its window\n");
            return 1;
        }
        toolTimes.push_back(t);
        minimalTimes.push_back(m);
    }
    std::filesystem::remove_all(settings);

    const double toolMedian = Median(toolTimes);
    const double minimalMedian = Median(minimalTimes);
    std::printf("runs: %d (platform %s)\n", runs, std::getenv("QT_QPA_PLATFORM"));
    std::printf("tool main window, first frame:  median %.1f ms\n", toolMedian);
    std::printf("minimal Qt window, first frame: median %.1f ms\n", minimalMedian);
    std::printf("ratio: %.2f (goal: at most 1.5)\n", toolMedian / minimalMedian);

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
