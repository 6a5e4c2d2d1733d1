// The unit's log stream under load while the window runs (shown on Qt's offscreen platform, log
// page in front). Two phases against the emulated unit's log port:
//   paced: 20,000 lines per second (far more than a real unit's few hundred);
//   flood: lines as fast as the pseudo-terminal takes them.
// For each it prints the lines per second the tool absorbed and the gaps between two turns of
// the event loop (how long the window could not react).
// Usage: bench_logstream [seconds per phase]   (default 10)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/LoopGaps.h"
#include "emulator/Emulator.h"

namespace {

constexpr int kPacedRate = 20000;

// Runs the event loop for the given time.
void RunFor(int seconds) {
    QTimer::singleShot(seconds * 1000, [] { QApplication::quit(); });
    QApplication::exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;
    TMainForm form;
    form.FormCreate();
    form.show();
    form.PageControl1->setCurrentWidget(form.tsLog);
    if (!TMainForm::OpenSerialPort(*form.ComPort2, QString::fromStdString(emu.LogPortPath()))) {
        std::fprintf(stderr, "cannot open the emulated log port\n");
        return 1;
    }
    kvxbench::LoopGaps gaps;

    // Paced: a thread hands the emulator a millisecond's worth of lines each millisecond.
    std::atomic<bool> pacing = true;
    std::atomic<long long> paced = 0;
    std::thread pacer;
    QElapsedTimer clock;
    QTimer::singleShot(0, [&] {
        gaps.Start();
        clock.start();
        pacer = std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            while (pacing) {
                const auto due =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count() *
                    kPacedRate;
                while (paced < due)
                    emu.WriteLog("PACED " + std::to_string(paced++) + " sensor ok");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    });
    RunFor(seconds);
    pacing = false;
    pacer.join();
    gaps.Stop();
    double elapsed = clock.nsecsElapsed() / 1e9;
    emu.WaitUntilSent(std::chrono::seconds(5));
    QApplication::processEvents();
    form.FlushLogLines();
    std::printf("paced at %d lines/s for %.1f s: %lld lines sent, last shown \"%s\"\n", kPacedRate,
                elapsed, static_cast<long long>(paced.load()),
                form.mmoLog->document()->lastBlock().text().toStdString().c_str());
    std::printf("  lines per second absorbed: %.0f (goal: at least 20000)\n", paced / elapsed);
    gaps.Print();

    // Flood.
    QTimer::singleShot(0, [&] {
        gaps.Start();
        clock.restart();
        emu.StartFlood();
    });
    RunFor(seconds);
    emu.StopFlood();
    gaps.Stop();
    elapsed = clock.nsecsElapsed() / 1e9;
    const std::uint64_t flooded = emu.FloodLinesWritten();
    std::printf("flood for %.1f s: %llu lines taken by the tool\n", elapsed,
                static_cast<unsigned long long>(flooded));
    std::printf("  lines per second absorbed: %.0f (goal: at least 20000)\n", flooded / elapsed);
    gaps.Print();
    form.ComPort2->close();
    return 0;
}
