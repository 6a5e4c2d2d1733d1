// State polling against the emulated unit while the window runs (Qt's offscreen platform, state
// page in front).
//
// 1. One poll: DoStateRequest on a worker (the ten exchanges, their parsing and the display
//    step on the UI thread) against a unit that answers at once, beside a raw baseline of the
//    same ten exchanges over a pseudo-terminal with plain system calls. Runs of both alternate.
//    Printed: the medians, the tool's time beyond the exchanges (tool - raw), and the process
//    CPU per poll of each (the in-process emulator's share is in both).
// 2. Periodic polling every second for the given time: the process CPU as a share of one core,
//    beside the same time with the window connected and idle and the raw CPU of the polls made;
//    and the gaps between two turns of the event loop (how long the window could not react).
//
// Usage: bench_state [runs] [seconds]   (default 200 polls, 60 s of polling)
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QTabWidget>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/LoopLateness.h"
#include "bench/RawPort.h"
#include "emulator/Emulator.h"
#include "services/StatePoll.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

void UseUnit(kvxemu::UnitModel& unit) {
    unit.params.insert_or_assign("TRACKER_LOG_MODE", std::string(1, '0'));
}

// One DoStateRequest on a worker while this thread runs its event loop, as the window's own
// loop does.
void PollOnce(TMainForm& form) {
    QEventLoop loop;
    std::thread worker([&] {
        form.DoStateRequest();
        QMetaObject::invokeMethod(
            &loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
}

// Runs the event loop for `ms` milliseconds.
// (Not QApplication::exec: its quit closes the window, and with it the unit's ports.)
void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
    const int seconds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxtest::UnitRig rig;
    kvxemu::UnitModel unit;
    UseUnit(unit);
    kvxemu::Emulator& polled = rig.Plug(0, {}, unit);
    auto form = rig.MakeForm();
    form->show();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form)) {
        std::fprintf(stderr, "the unit was not identified\n");
        return 1;
    }
    form->PageControl1->setCurrentWidget(form->tsState);
    kvxtest::WaitSettled(*form);

    // The raw baseline's own unit.
    kvxemu::Emulator rawUnit;
    rawUnit.WithUnit(UseUnit);
    kvxbench::RawPort raw(rawUnit.CommandPortPath());
    if (!raw.Open()) {
        std::fprintf(stderr, "the raw port would not open\n");
        return 1;
    }

    // 1. One poll.
    std::vector<std::string> commands;
    for (const kvx::StateCommand& c : kvx::kStateCommands)
        commands.emplace_back(c.command);
    std::vector<double> tool, bare;
    double toolCpu = 0, bareCpu = 0;
    int failures = 0;
    for (int run = 0; run < runs; ++run) {
        double cpu = kvxbench::ProcessCpuMicros();
        auto start = Clock::now();
        PollOnce(*form);
        tool.push_back(MicrosSince(start) / 1000);
        toolCpu += kvxbench::ProcessCpuMicros() - cpu;

        cpu = kvxbench::ProcessCpuMicros();
        start = Clock::now();
        for (const std::string& command : commands)
            failures += raw.Exchange(command) ? 0 : 1;
        bare.push_back(MicrosSince(start) / 1000);
        bareCpu += kvxbench::ProcessCpuMicros() - cpu;
    }
    if (failures > 0)
        std::fprintf(stderr, "%d raw exchanges failed\n", failures);
    const double toolMedian = kvxbench::Median(tool), bareMedian = kvxbench::Median(bare);
    std::printf("one state poll, %d runs of each\n", runs);
    std::printf("  tool: median %.2f ms, 90th %.2f ms; CPU %.2f ms per poll\n", toolMedian,
                kvxbench::Percentile(tool, 90), toolCpu / runs / 1000);
    std::printf("  raw ten exchanges: median %.2f ms, 90th %.2f ms; CPU %.2f ms per poll\n",
                bareMedian, kvxbench::Percentile(bare, 90), bareCpu / runs / 1000);
    std::printf("  tool's time beyond the exchanges: %.2f ms (goal: under 5)\n",
                toolMedian - bareMedian);

    // 2. Periodic polling against idle.
    const int idleSeconds = std::min(seconds, 10);
    double cpu = kvxbench::ProcessCpuMicros();
    RunFor(idleSeconds * 1000);
    const double idleShare = (kvxbench::ProcessCpuMicros() - cpu) / (idleSeconds * 1e6);

    // CPU first, with nothing else on the event loop; then the gaps, which need a timer that
    // turns the loop as often as it can.
    form->chkStateRequest->setChecked(true);
    form->chkStateRequestClick();
    if (!form->FState.FStateRequest) {
        std::fprintf(stderr, "periodic polling did not start\n");
        return 1;
    }
    polled.ClearReceived();
    cpu = kvxbench::ProcessCpuMicros();
    auto start = Clock::now();
    RunFor(seconds * 1000);
    const double elapsed = MicrosSince(start) / 1e6;
    const double pollingShare = (kvxbench::ProcessCpuMicros() - cpu) / (elapsed * 1e6);
    // About one poll a second, each costing the raw exchanges' CPU at least.
    const double rawShare = (bareCpu / runs) / 1e6;
    const auto received = polled.ReceivedCommands();
    std::printf("periodic polling every second for %.0f s: %td polls\n", elapsed,
                std::count(received.begin(), received.end(), std::string("nop")));
    std::printf(
        "  process CPU: polling %.3f%% of a core, idle %.3f%%, raw exchanges of the "
        "polls about %.3f%%\n",
        pollingShare * 100, idleShare * 100, rawShare * 100);
    std::printf("  tool's share beyond idle and the exchanges: %.3f%% of a core (goal: under 2)\n",
                (pollingShare - idleShare - rawShare) * 100);

    kvxbench::LoopLateness idleGaps;
    form->chkStateRequest->setChecked(false);
    form->chkStateRequestClick();
    idleGaps.Start();
    RunFor(idleSeconds * 1000);
    idleGaps.Stop();
    std::printf("event loop during %d s without polling\n", idleSeconds);
    idleGaps.Print("idle");

    kvxbench::LoopLateness gaps;
    form->chkStateRequest->setChecked(true);
    form->chkStateRequestClick();
    gaps.Start();
    start = Clock::now();
    RunFor(seconds * 1000);
    gaps.Stop();
    std::printf("event loop during %.0f s more of polling\n", MicrosSince(start) / 1e6);
    gaps.Print("polling");
    form->chkStateRequest->setChecked(false);
    form->chkStateRequestClick();
    return 0;
}
