// The unit's log stream under load while the window runs, log page in front. Three phases with
// the same window and the same open ports, one after the other:
//   idle:  no log lines: the control, what the event loop does with nothing to do;
//   paced: 20,000 lines per second (far more than a real unit's few hundred);
//   flood: lines as fast as the pseudo-terminal takes them.
// For each it prints how far the view got (the number in the last line the view holds at the
// end of the phase, over the phase's time) and how late the event loop served a precise 2 ms
// timer: how long the window could not react.
// Usage: bench_logstream [seconds per phase]   (default 10). Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; on a display server: QT_QPA_PLATFORM=xcb xvfb-run -a ...
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QRegularExpression>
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

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/LoopLateness.h"
#include "emulator/Emulator.h"

namespace {

constexpr int kPacedRate = 20000;
constexpr int kGoalLinesPerSecond = 20000;

// Runs the event loop for the given time. Not QApplication::quit(): that closes every window,
// and with the window its ports.
void RunFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The stream position of the newest line in the view: the number after `tag`, -1 when the view
// holds no such line.
long long LastShown(const TMainForm& form, const QString& tag) {
    const QString last = form.mmoLog->document()->lastBlock().text();
    const QRegularExpression number(QStringLiteral("^%1 (\\d+) ").arg(tag));
    const QRegularExpressionMatch match = number.match(last);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

// Lets the view catch up with what was sent, so that phases do not overlap.
void Drain(TMainForm& form, kvxemu::Emulator& emu) {
    emu.WaitUntilSent(std::chrono::seconds(5));
    RunFor(300);
    form.FlushLogLines();
    form.btnClearLogClick();
}

// Paced: the view must keep up with what the unit sends (at the end at most 100 ms of lines
// behind). Flood: it must get through at least the goal's lines per second.
void PrintRate(const char* phase, long long lastShown, double seconds, long long offered,
               bool paced) {
    const long long seen = lastShown + 1;
    const double rate = static_cast<double>(seen) / seconds;
    const long long behind = offered - seen;
    const bool met = paced ? behind <= kPacedRate / 10 : rate >= kGoalLinesPerSecond;
    std::printf(
        "%s for %.1f s: %lld lines offered (%.0f/s); the view reached line %lld: %.0f "
        "lines/s, %lld behind (goal: %s) %s\n",
        phase, seconds, offered, static_cast<double>(offered) / seconds, lastShown, rate, behind,
        paced ? "keep up, at most 100 ms of lines behind" : "at least 20000 lines/s",
        met ? "met" : "MISSED");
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
    std::printf("platform %s, %d s per phase\n", qPrintable(QGuiApplication::platformName()),
                seconds);
    RunFor(500);  // the window settles first
    kvxbench::LoopLateness lateness;

    // Idle: the control.
    lateness.Start();
    RunFor(seconds * 1000);
    lateness.Stop();
    std::printf("idle for %d s\n", seconds);
    lateness.Print("idle");

    // Paced: a thread hands the emulator a millisecond's worth of lines each millisecond.
    std::atomic<bool> pacing = true;
    std::atomic<long long> paced = 0;
    QElapsedTimer clock;
    lateness.Start();
    clock.start();
    std::thread pacer([&] {
        const auto start = std::chrono::steady_clock::now();
        while (pacing) {
            const double due =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                kPacedRate;
            while (static_cast<double>(paced) < due)
                emu.WriteLog("PACED " + std::to_string(paced++) + " sensor ok");
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    RunFor(seconds * 1000);
    long long shown = LastShown(form, QStringLiteral("PACED"));
    double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    lateness.Stop();
    pacing = false;
    pacer.join();
    PrintRate("paced", shown, elapsed, paced, true);
    lateness.Print("paced");
    Drain(form, emu);

    // Flood.
    lateness.Start();
    clock.restart();
    emu.StartFlood();
    RunFor(seconds * 1000);
    shown = LastShown(form, QStringLiteral("FLOOD"));
    elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    lateness.Stop();
    emu.StopFlood();
    PrintRate("flood", shown, elapsed, static_cast<long long>(emu.FloodLinesWritten()), false);
    lateness.Print("flood");
    const bool stillOpen = form.ComPort2->isOpen();
    form.ComPort2->close();
    if (!stillOpen) {
        std::fprintf(stderr, "the log port closed during the run: the figures are void\n");
        return 1;
    }
    return 0;
}
