// State polling against the emulated unit while the window runs (Qt's offscreen platform, state
// page in front).
//
// 1. One poll: DoStateRequest on a worker (the ten exchanges, their parsing and the display
//    step on the UI thread) against a unit that answers at once, beside a raw baseline of the
//    same ten exchanges over a pseudo-terminal with plain system calls. Runs of both alternate.
//    Printed: the medians, the tool's time beyond the exchanges (each poll less the raw run
//    beside it; goal: under 5 ms) and the process CPU per poll of each (the in-process
//    emulator's share is in both).
// 2. Periodic polling every second: windows of 5 s of polling alternate with as long a baseline,
//    the window connected and idle while a thread makes the same polls' exchanges raw once a
//    second. The process CPU of each kind as a share of one core, and the tool's share beyond
//    idle and the exchanges (polling less baseline; goal: under 2 % of a core), with the range
//    of the pairs so that noise shows.
// 3. The gaps between two turns of the event loop (how long the window could not react), idle
//    and while polling.
//
// Usage: bench_state [runs] [seconds]   (default 200 polls, 60 s of polling)
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMetaObject>
#include <QSpinBox>
#include <QTabWidget>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/LoopLateness.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"
#include "services/StatePoll.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;
using kvxbench::RunFor;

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

constexpr double kGoalBeyondMs = 5;
constexpr double kGoalSharePercent = 2;
constexpr int kWindowMs = 5000;
constexpr int kIntervalMs = 1000;

// The raw exchanges of one poll; false when one failed.
bool RawPoll(kvxbench::RawPort& raw, const std::vector<std::string>& commands) {
    bool ok = true;
    for (const std::string& command : commands)
        ok = raw.Exchange(command) && ok;
    return ok;
}

// How often the unit has received `command` since its received commands were last cleared.
std::ptrdiff_t Received(const kvxemu::Emulator& unit, const std::string& command) {
    const auto received = unit.ReceivedCommands();
    return std::count(received.begin(), received.end(), command);
}

// Stops periodic polling and returns once the last poll has ended: its last command answered and
// its display step shown.
void StopPolling(TMainForm& form, const kvxemu::Emulator& unit, const std::string& lastCommand) {
    form.chkStateRequest->setChecked(false);
    form.chkStateRequestClick();
    for (int waited = 0; waited < 5000; waited += 50) {
        RunFor(50);
        if (Received(unit, "nop") == Received(unit, lastCommand))
            break;
    }
    RunFor(50);
}

// The windows of one kind: their process CPU and wall-clock time, summed.
struct Windows {
    double cpuMicros = 0;
    double wallMicros = 0;
    std::ptrdiff_t polls = 0;

    // The share of a core of one window, after adding it.
    double Add(double cpu, double wall) {
        cpuMicros += cpu;
        wallMicros += wall;
        return cpu / wall * 100;
    }
    double SharePercent() const { return cpuMicros / wallMicros * 100; }
};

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
    // The first state request after connecting polls once more on its own: it must be over before
    // anything is timed.
    for (int waited = 0; waited < 5000 && form->WindowTimerPeriod(TMainForm::kTimerFirstState) > 0;
         waited += 50)
        RunFor(50);
    kvxtest::WaitSettled(*form);
    form->FState.edtStateRequestTime->setValue(kIntervalMs / 1000);

    // The raw baseline's own unit.
    kvxemu::Emulator rawUnit;
    rawUnit.WithUnit(UseUnit);
    kvxbench::RawPort raw(rawUnit.CommandPortPath());
    if (!raw.Open()) {
        std::fprintf(stderr, "the raw port would not open\n");
        return 1;
    }
    kvxbench::LoadSpan loadSpan;

    // 1. One poll.
    std::vector<std::string> commands;
    for (const kvx::StateCommand& c : kvx::kStateCommands)
        commands.emplace_back(c.command);
    std::vector<double> tool, bare, beyond;
    double toolCpu = 0, bareCpu = 0;
    int failures = 0;
    polled.ClearReceived();
    for (int run = 0; run < runs; ++run) {
        double cpu = kvxbench::ProcessCpuMicros();
        auto start = Clock::now();
        PollOnce(*form);
        tool.push_back(MicrosSince(start) / 1000);
        toolCpu += kvxbench::ProcessCpuMicros() - cpu;

        cpu = kvxbench::ProcessCpuMicros();
        start = Clock::now();
        failures += RawPoll(raw, commands) ? 0 : 1;
        bare.push_back(MicrosSince(start) / 1000);
        bareCpu += kvxbench::ProcessCpuMicros() - cpu;
        beyond.push_back(tool.back() - bare.back());
    }
    if (failures > 0) {
        std::fprintf(stderr, "%d raw polls failed\n", failures);
        return 1;
    }
    // A poll that ended early would look fast: each must have sent its commands to the last.
    if (Received(polled, commands.back()) != runs) {
        std::fprintf(stderr, "%td of %d polls ran whole\n", Received(polled, commands.back()),
                     runs);
        return 1;
    }

    // 2. Periodic polling, its windows alternating with the baseline's; which of a pair goes
    // first alternates too.
    const int pairs = std::max(1, seconds * 1000 / kWindowMs);
    Windows polling, baseline;
    std::vector<double> pairBeyond;
    int leaks = 0;
    for (int pair = 0; pair < pairs; ++pair) {
        double pollingShare = 0;
        double baselineShare = 0;
        for (const bool polls :
             pair % 2 == 0 ? std::vector{true, false} : std::vector{false, true}) {
            polled.ClearReceived();
            std::atomic<bool> running = true;
            std::atomic<std::ptrdiff_t> rawPolls = 0;
            std::thread exchanges;
            const double cpu = kvxbench::ProcessCpuMicros();
            const auto start = Clock::now();
            if (polls) {
                form->chkStateRequest->setChecked(true);
                form->chkStateRequestClick();
                if (!form->FState.FStateRequest) {
                    std::fprintf(stderr, "periodic polling did not start\n");
                    return 1;
                }
            } else {
                // The polls' exchanges, raw, on the tool's schedule: the first at once, then one
                // a second.
                exchanges = std::thread([&] {
                    for (auto due = start; running; due += std::chrono::milliseconds(kIntervalMs)) {
                        std::this_thread::sleep_until(due);
                        if (!running)
                            break;
                        RawPoll(raw, commands);
                        ++rawPolls;
                    }
                });
            }
            RunFor(kWindowMs);
            // The window ends here; the stop is outside it.
            const double used = kvxbench::ProcessCpuMicros() - cpu;
            const double wall = MicrosSince(start);
            if (polls) {
                pollingShare = polling.Add(used, wall);
                polling.polls += Received(polled, "nop");
                StopPolling(*form, polled, commands.back());
            } else {
                running = false;
                exchanges.join();
                baselineShare = baseline.Add(used, wall);
                baseline.polls += rawPolls;
                leaks += Received(polled, "nop") > 0 ? 1 : 0;
            }
        }
        pairBeyond.push_back(pollingShare - baselineShare);
    }

    // 3. The event loop's gaps, idle and while polling.
    const int gapSeconds = std::min(seconds, 10);
    kvxbench::LoopLateness idleGaps;
    idleGaps.Start();
    RunFor(gapSeconds * 1000);
    idleGaps.Stop();
    kvxbench::LoopLateness gaps;
    form->chkStateRequest->setChecked(true);
    form->chkStateRequestClick();
    gaps.Start();
    RunFor(seconds * 1000);
    gaps.Stop();
    StopPolling(*form, polled, commands.back());
    loadSpan.End();

    std::printf("%s\n", loadSpan.Text().c_str());
    const double beyondMs = kvxbench::Median(beyond);
    std::printf("one state poll, %d runs of each\n", runs);
    std::printf("  tool: median %.2f ms, 90th %.2f ms; CPU %.2f ms per poll\n",
                kvxbench::Median(tool), kvxbench::Percentile(tool, 90), toolCpu / runs / 1000);
    std::printf("  raw ten exchanges: median %.2f ms, 90th %.2f ms; CPU %.2f ms per poll\n",
                kvxbench::Median(bare), kvxbench::Percentile(bare, 90), bareCpu / runs / 1000);
    std::printf(
        "  tool's time beyond the exchanges (each poll less the raw run beside it): median %.2f "
        "ms, 10th %.2f, 90th %.2f (goal: under %.0f ms) %s\n",
        beyondMs, kvxbench::Percentile(beyond, 10), kvxbench::Percentile(beyond, 90), kGoalBeyondMs,
        kvxbench::Verdict(beyondMs < kGoalBeyondMs));

    const double share = polling.SharePercent() - baseline.SharePercent();
    std::printf(
        "periodic polling every %d s beside its baseline, %d pairs of %d s windows, interleaved\n",
        kIntervalMs / 1000, pairs, kWindowMs / 1000);
    std::printf("  polling: %td polls, process CPU %.3f%% of a core\n", polling.polls,
                polling.SharePercent());
    std::printf(
        "  baseline, connected and idle while a thread makes the same exchanges raw: %td polls' "
        "exchanges, process CPU %.3f%% of a core\n",
        baseline.polls, baseline.SharePercent());
    std::printf(
        "  tool's share beyond idle and the exchanges: %.3f%% of a core; pairs: median %.3f%%, "
        "%.3f%% to %.3f%% (goal: under %.0f%%) %s\n",
        share, kvxbench::Median(pairBeyond), kvxbench::Percentile(pairBeyond, 0),
        kvxbench::Percentile(pairBeyond, 100), kGoalSharePercent,
        kvxbench::Verdict(share < kGoalSharePercent));
    if (leaks > 0)
        std::printf("  (a poll ran into %d baseline windows: their share is too high)\n", leaks);
    std::printf("event loop during %d s without polling\n", gapSeconds);
    idleGaps.Print("idle");
    std::printf("event loop during %d s of polling\n", seconds);
    gaps.Print("polling");
    return 0;
}
