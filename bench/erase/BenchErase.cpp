// Cost of erasing an 8 MiB unit's data area (1918 "sfer" commands) against an emulated unit that
// answers at once.
//
// Tool: the erase sequence through the window's SendCmd on a worker, with the window's receive
// handler and the window's progress routine (SetupProgressBar, SetProgress), the window shown and
// painting, as a real erase runs. Raw baseline: the same commands written and their answers read
// over the same pseudo-terminal with plain system calls; and the raw baseline with the design's
// one hop (HopPort: the answer read on a second thread and handed over). Rounds of the kinds are
// interleaved, so that the machine's drift falls on all alike; printed are the median and the
// spread of the time per command, the ratio of the medians and the range of the rounds' ratios.
// Goal: at most 1.5 x raw. The tool's own time is all it takes beyond raw, the hop of its design
// included; what the raw baseline with the hop adds is printed beside it.
// Then the three against a realistic unit (each answer 1 ms after its command): the tool's time
// over raw, goal at most 5 %, and its own cost per command, goal at most 50 us.
//
// Usage: bench_erase [rounds]   (default 20; a fifth of them, at least 2, against the realistic
// unit)
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/RealisticUnit.h"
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

// The same erase done raw over `Port` (RawPort or HopPort); false when an exchange failed.
template <class Port>
bool RawErase(const std::string& path, const kvx::ErasePlan& plan, Series& into) {
    Port port(path);
    const kvxbench::Stopwatch watch;
    bool ok = port.Open() && port.Exchange("sfid");
    for (quint64 i = 0; ok && i < plan.Count(); ++i)
        ok = port.Exchange(plan.Command(i).toStdString());
    into.Add(watch.Read(), plan.Count());
    return ok;
}

struct Kinds {
    Series tool;
    Series raw;
    Series hop;
};

// Runs on a worker while the UI thread runs the window's event loop. Without `withHop` only tool
// and raw rounds run.
void RunRounds(TMainForm& form, const std::string& port, int rounds, bool withHop, Kinds& out) {
    const kvx::ErasePlan plan(kCapacity);
    for (int round = 0; round < rounds; ++round) {
        {
            const kvxbench::ToolPort opened(form, port);
            const kvxbench::Stopwatch watch;
            const kvx::EraseOutcome outcome = kvx::EraseDataArea(
                form, {.started = [&form] { form.SetupProgressBar(100); },
                       .moved = [&form](int percent) { form.SetProgress(percent); }});
            if (outcome != kvx::EraseOutcome::Done)
                ++out.tool.failures;
            out.tool.Add(watch.Read(), plan.Count());
        }

        if (!RawErase<kvxbench::RawPort>(port, plan, out.raw))
            ++out.raw.failures;
        if (withHop && !RawErase<kvxbench::HopPort>(port, plan, out.hop))
            ++out.hop.failures;
    }
}

double MedianPerCommand(const Series& s) {
    return kvxbench::Median(s.microsPerCommand);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.flash.SetCapacity(kCapacity); });
    Kinds kinds;
    Kinds realistic;
    kvxbench::LoadSpan loadSpan;
    kvxbench::RunBesideWindow([&](TMainForm& form) {
        RunRounds(form, emu.CommandPortPath(), rounds, true, kinds);
        kvxbench::AnswerAsARealUnit(emu);
        RunRounds(form, emu.CommandPortPath(), std::max(2, rounds / 5), true, realistic);
    });
    loadSpan.End();
    for (const Kinds* k : {&kinds, &realistic}) {
        if (k->tool.failures > 0 || k->raw.failures > 0 || k->hop.failures > 0) {
            std::fprintf(stderr, "erases failed: tool %d, raw %d, hop %d\n", k->tool.failures,
                         k->raw.failures, k->hop.failures);
            return 1;
        }
    }
    const Series& tool = kinds.tool;
    const Series& raw = kinds.raw;

    std::printf(
        "erase of an 8 MiB unit's data area (%llu commands), %d rounds of each kind, window "
        "shown; %s\n",
        static_cast<unsigned long long>(kvx::ErasePlan(kCapacity).Count()), rounds,
        loadSpan.Text().c_str());
    tool.Print("tool (erase sequence):");
    raw.Print("raw (write + read on pty):");
    kinds.hop.Print("raw + hop (read on a thread):");
    const double ratio = MedianPerCommand(tool) / MedianPerCommand(raw);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < tool.microsPerCommand.size(); ++i)
        ratios.push_back(tool.microsPerCommand[i] / raw.microsPerCommand[i]);
    std::printf("ratio tool / raw: of the medians %.2f; rounds %.2f to %.2f; CPU %.2f\n", ratio,
                kvxbench::Percentile(ratios, 0), kvxbench::Percentile(ratios, 100),
                tool.cpuMicros / raw.cpuMicros);
    kvxbench::PrintGoalAndHop(MedianPerCommand(tool), MedianPerCommand(raw),
                              MedianPerCommand(kinds.hop), kGoalRatio);
    std::printf("context switches per command: tool %.1f, raw %.1f, raw + hop %.1f\n",
                static_cast<double>(tool.switches) / static_cast<double>(tool.commands),
                static_cast<double>(raw.switches) / static_cast<double>(raw.commands),
                static_cast<double>(kinds.hop.switches) / static_cast<double>(kinds.hop.commands));
    const double commands = static_cast<double>(tool.commands) / rounds;
    std::printf(
        "a whole erase takes %.0f ms, of which %.0f ms are the tool's own (beyond raw); raw + hop "
        "adds %.0f ms to raw\n",
        MedianPerCommand(tool) * commands / 1000.0,
        (MedianPerCommand(tool) - MedianPerCommand(raw)) * commands / 1000.0,
        (MedianPerCommand(kinds.hop) - MedianPerCommand(raw)) * commands / 1000.0);
    kvxbench::PrintRealistic("whole erase", static_cast<std::size_t>(commands),
                             MedianPerCommand(realistic.tool) * commands / 1000.0,
                             MedianPerCommand(realistic.raw) * commands / 1000.0,
                             MedianPerCommand(realistic.hop) * commands / 1000.0);
    return 0;
}
