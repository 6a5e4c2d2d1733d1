// Cost of one command exchange through the tool's transport (SendCmd on a worker, the window's
// receive handler on the UI thread) against the emulated unit, beside a raw baseline that
// writes the same line and reads the same answer over the same kind of pseudo-terminal with
// plain system calls. Prints the median per exchange of both and their ratio.
// Usage: bench_transport [exchanges]   (default 10000)
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "emulator/Emulator.h"

namespace {

using Clock = std::chrono::steady_clock;

double MedianMicros(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Writes "nop\n" and reads until the OK terminator, over and over.
std::vector<double> RawExchanges(const std::string& path, int count) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return {};
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tcsetattr(fd, TCSANOW, &tio);
    std::vector<double> times;
    times.reserve(static_cast<size_t>(count));
    std::string received;
    char buffer[4096];
    for (int i = 0; i < count; ++i) {
        const auto start = Clock::now();
        if (write(fd, "nop\n", 4) != 4)
            break;
        received.clear();
        while (received.find("\n*\n* OK\n") == std::string::npos) {
            pollfd p{fd, POLLIN, 0};
            if (poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t n = read(fd, buffer, sizeof buffer);
            if (n <= 0)
                break;
            received.append(buffer, static_cast<size_t>(n));
        }
        times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    close(fd);
    return times;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;

    std::vector<double> tool;
    int failures = 0;
    {
        TMainForm form;
        form.FormCreate();
        form.FTermLogSuspend = true;  // device operations run with the terminal echo off
        if (!form.OpenComPort1(QString::fromStdString(emu.CommandPortPath()))) {
            std::fprintf(stderr, "cannot open the emulated command port\n");
            return 1;
        }
        std::thread worker([&] {
            tool.reserve(static_cast<size_t>(count));
            for (int i = 0; i < count; ++i) {
                const auto start = Clock::now();
                if (QStringList lines; form.SendCmd(QStringLiteral("nop"), 2000, lines) != kvx::RECV_OK)
                    ++failures;
                tool.push_back(
                    std::chrono::duration<double, std::micro>(Clock::now() - start).count());
            }
            QMetaObject::invokeMethod(&app, &QCoreApplication::quit, Qt::QueuedConnection);
        });
        QApplication::exec();
        worker.join();
        form.CloseComPort1();
    }

    const std::vector<double> raw = RawExchanges(emu.CommandPortPath(), count);
    if (raw.size() != static_cast<size_t>(count) || failures > 0) {
        std::fprintf(stderr, "exchanges failed: tool %d, raw %zu of %d done\n", failures,
                     raw.size(), count);
        return 1;
    }

    const double toolMedian = MedianMicros(tool);
    const double rawMedian = MedianMicros(raw);
    std::printf("exchanges: %d \"nop\" against the emulated unit\n", count);
    std::printf("tool (SendCmd + receive handler): median %.1f us per exchange\n", toolMedian);
    std::printf("raw (write + read on the pty):    median %.1f us per exchange\n", rawMedian);
    std::printf("ratio: %.2f (goal: at most 2)\n", toolMedian / rawMedian);
    std::printf(
        "a whole configuration read (138 exchanges) costs %.1f ms of tool time beyond "
        "the raw exchanges\n",
        138 * (toolMedian - rawMedian) / 1000.0);
    return 0;
}
