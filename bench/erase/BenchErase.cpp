// Cost of erasing an 8 MiB unit's data area (1918 "sfer" commands) against an emulated unit that
// answers at once.
//
// Tool: the erase sequence through the window's SendCmd on a worker, with the window's receive
// handler and the window's progress routine (SetupProgressBar, SetProgress), the window shown and
// painting, as a real erase runs. Raw baseline: the same commands written and their answers read
// over the same pseudo-terminal with plain system calls. Rounds of both are interleaved, so that
// the machine's drift falls on both alike; printed are the median and the spread of the time per
// command, the ratio of the medians and the range of the rounds' ratios. Goal: at most 1.5 x raw.
//
// Usage: bench_erase [rounds]   (default 20)
#include <QApplication>
#include <QMetaObject>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"
#include "services/FlashErase.h"

namespace {

constexpr quint32 kCapacity = 8u << 20;
constexpr double kGoalRatio = 1.5;

struct Series {
    std::vector<double> microsPerCommand;
    double cpuMicros = 0;
    quint64 commands = 0;
    long switches = 0;
    int failures = 0;

    // One round of `count` commands.
    void Add(const kvxbench::Stopwatch::Lap& lap, quint64 count) {
        microsPerCommand.push_back(lap.wallMicros / static_cast<double>(count));
        cpuMicros += lap.cpuMicros;
        switches += lap.switches;
        commands += count;
    }
    void Print(const char* name) const {
        std::printf(
            "%-30s median %6.1f us   min %6.1f us   max %6.1f us   CPU %6.1f us per "
            "command\n",
            name, kvxbench::Median(microsPerCommand),
            *std::min_element(microsPerCommand.begin(), microsPerCommand.end()),
            *std::max_element(microsPerCommand.begin(), microsPerCommand.end()),
            cpuMicros / static_cast<double>(commands));
    }
};

// Runs on a worker while the UI thread runs the window's event loop.
void RunRounds(TMainForm& form, const std::string& port, int rounds, Series& tool, Series& raw) {
    const kvx::ErasePlan plan(kCapacity);
    for (int round = 0; round < rounds; ++round) {
        QMetaObject::invokeMethod(
            &form, [&] { form.OpenComPort1(QString::fromStdString(port)); },
            Qt::BlockingQueuedConnection);
        kvxbench::Stopwatch watch;
        const kvx::EraseOutcome outcome = kvx::EraseDataArea(
            form, {.started = [&form] { form.SetupProgressBar(100); },
                   .moved = [&form](int percent) { form.SetProgress(percent); }});
        if (outcome != kvx::EraseOutcome::Done)
            ++tool.failures;
        tool.Add(watch.Read(), plan.Count());
        QMetaObject::invokeMethod(
            &form, [&] { form.CloseComPort1(); }, Qt::BlockingQueuedConnection);

        kvxbench::RawPort rawPort(port);
        watch.Restart();
        bool ok = rawPort.Exchange("sfid");
        for (quint64 i = 0; ok && i < plan.Count(); ++i)
            ok = rawPort.Exchange(plan.Command(i).toStdString());
        if (!ok)
            ++raw.failures;
        raw.Add(watch.Read(), plan.Count());
    }
}

}  // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.flash.SetCapacity(kCapacity); });
    Series tool;
    Series raw;
    kvxbench::LoadSpan loadSpan;
    kvxbench::RunBesideWindow(
        [&](TMainForm& form) { RunRounds(form, emu.CommandPortPath(), rounds, tool, raw); });
    loadSpan.End();
    if (tool.failures > 0 || raw.failures > 0) {
        std::fprintf(stderr, "erases failed: tool %d, raw %d of %d each\n", tool.failures,
                     raw.failures, rounds);
        return 1;
    }

    std::printf(
        "erase of an 8 MiB unit's data area (%llu commands), %d rounds of each kind, window "
        "shown; %s\n",
        static_cast<unsigned long long>(kvx::ErasePlan(kCapacity).Count()), rounds,
        loadSpan.Text().c_str());
    tool.Print("tool (erase sequence):");
    raw.Print("raw (write + read on pty):");
    const double ratio =
        kvxbench::Median(tool.microsPerCommand) / kvxbench::Median(raw.microsPerCommand);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < tool.microsPerCommand.size(); ++i)
        ratios.push_back(tool.microsPerCommand[i] / raw.microsPerCommand[i]);
    std::printf("ratio tool / raw: of the medians %.2f; rounds %.2f to %.2f; CPU %.2f\n", ratio,
                kvxbench::Percentile(ratios, 0), kvxbench::Percentile(ratios, 100),
                tool.cpuMicros / raw.cpuMicros);
    std::printf("  goal: at most %.2f x raw: %s\n", kGoalRatio,
                kvxbench::Verdict(ratio <= kGoalRatio));
    std::printf("context switches per command: tool %.1f, raw %.1f\n",
                static_cast<double>(tool.switches) / static_cast<double>(tool.commands),
                static_cast<double>(raw.switches) / static_cast<double>(raw.commands));
    std::printf("a whole erase takes %.0f ms of which %.0f ms are the tool's own\n",
                kvxbench::Median(tool.microsPerCommand) * static_cast<double>(tool.commands) /
                    rounds / 1000.0,
                (kvxbench::Median(tool.microsPerCommand) - kvxbench::Median(raw.microsPerCommand)) *
                    static_cast<double>(tool.commands) / rounds / 1000.0);
    return 0;
}
