// Connect to identified: ActionConnect until the unit is identified and the interface unlocked,
// against an emulated unit that answers at once, 50 times. Prints the whole time and the tool's
// own time (the whole less the pauses the connection makes on purpose), each with its median and
// 90th percentile against the goal of 25 ms; the goal is judged by the 90th percentile, so that a
// goal met only by the median shows as missed.
// Usage: bench_connect [runs]   (default 50)
#include <QApplication>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Percentile;

constexpr double kGoalMs = 25;

// The pauses the connection makes on purpose, whatever the unit:
// - 10 ms after opening the command port: the port's lines settle (DTR and RTS are set off on
//   open) before the tool decides whether the open held;
// - 200 ms before the first identification command: the unit finishes whatever it was writing
//   when the port opened, so the first answer is not mixed with the tail of earlier output;
// - the window's deferred unlock: the unlock runs from the window's timer on the UI thread, after
//   the hand-overs the identification queued there.
constexpr double kDeliberatePausesMs = 10 + 200 + TMainForm::kDeferredUnlockMs;

void Print(const char* what, const std::vector<double>& times) {
    std::printf("  %-40s median %6.1f ms, 90th %6.1f ms, 10th %6.1f, longest %6.1f\n", what,
                Percentile(times, 50), Percentile(times, 90), Percentile(times, 10),
                Percentile(times, 100));
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);
    kvxtest::UnitRig rig;
    rig.Plug(0);
    auto form = rig.MakeForm();
    form->show();

    kvxbench::LoadSpan loadSpan;
    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        form->ActionConnectExecute();
        if (!kvxtest::WaitIdentified(*form)) {
            // What the window said about it, to tell a slow machine from a fault.
            std::fprintf(stderr, "run %d: the unit was not identified; the log ends:\n%s\n",
                         run + 1, qPrintable(form->mmoLog->toPlainText().right(800)));
            return 1;
        }
        totals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        form->ActionDisconnectExecute();
        kvxtest::WaitSettled(*form);
    }
    std::vector<double> own;
    for (const double total : totals)
        own.push_back(total - kDeliberatePausesMs);
    loadSpan.End();
    std::printf("connect to identified, %d runs (platform %s); %s\n", runs,
                qPrintable(QGuiApplication::platformName()), loadSpan.Text().c_str());
    Print("whole time (what the user waits)", totals);
    const std::string ownName = "tool's own (less " +
                                std::to_string(static_cast<int>(kDeliberatePausesMs)) +
                                " ms of pauses)";
    Print(ownName.c_str(), own);
    const double p90 = Percentile(own, 90);
    std::printf(
        "  goal: the tool's own time under %.0f ms in 9 connections of 10: 90th %.1f ms, %s\n",
        kGoalMs, p90, kvxbench::Verdict(p90 < kGoalMs));
    return 0;
}
