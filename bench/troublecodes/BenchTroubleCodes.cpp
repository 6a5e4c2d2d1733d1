// Reading a full trouble-code area (256 records, 256 "sfrd" exchanges) against an emulated unit
// that answers at once.
//
// 1. Window: ActionReadTroubleCodesExecute until the interface unlocks, the 256 lines in the
//    service log pane included, with the window shown and painting, and hidden; the tool's own
//    time is the whole less the same 256 exchanges done raw over a pseudo-terminal (RawPort) in
//    the same run and less the window's deliberate unlock (its deferred unlock); beside it the time
//    a user waits (the whole, that pause included) and its ratio to raw. Goal (window shown): at
//    most 20 ms of own time.
// 2. Sequence: the read alone over the command channel without a window (kvxtest::PortChannel),
//    beside the raw exchanges.
// Runs of the kinds are interleaved so that the machine's drift falls on all alike. Each run gives
// its wall-clock time and the CPU time of the whole process (the emulator's thread included,
// which the raw runs pay alike), the steadier figure on a busy machine.
//
// The context switches of the process (its threads and the emulator's) are counted per record.
//
// Usage: bench_troublecodes [runs]   (default 30)
#include <QApplication>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/TroubleCodeArea.h"
#include "services/ServiceLogPane.h"
#include "services/TroubleCodeCommands.h"
#include "support/PortChannel.h"
#include "support/UnitRig.h"

namespace {

constexpr int kRecords = 256;
constexpr double kGoalOwnMs = 20;

kvxemu::UnitModel FullUnit() {
    kvxemu::UnitModel unit;
    kvxemu::StoreTroubleCodes(unit.flash, kvxemu::SampleTroubleCodes(kRecords));
    return unit;
}

// The 256 exchanges of a full read, raw; false when one fails.
bool RawRead(kvxbench::RawPort& port) {
    for (int n = 0; n < kRecords; ++n) {
        if (!port.Exchange("sfrd a=" + std::to_string(0x83000 + 16 * n) + " l=16"))
            return false;
    }
    return true;
}

// Wall-clock and process CPU times of one kind of run, in milliseconds, and its context switches.
struct Series {
    std::vector<double> wall;
    std::vector<double> cpu;
    std::vector<double> switches;

    void Add(const kvxbench::Stopwatch::Lap& lap) {
        wall.push_back(lap.WallMs());
        cpu.push_back(lap.CpuMs());
        switches.push_back(static_cast<double>(lap.switches));
    }
    void Print(const char* name) const {
        std::printf("  %-34s wall median %7.2f ms (10th %7.2f, 90th %7.2f)   CPU median %7.2f ms\n",
                    name, kvxbench::Median(wall), kvxbench::Percentile(wall, 10),
                    kvxbench::Percentile(wall, 90), kvxbench::Median(cpu));
    }
};

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 30;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxtest::UnitRig rig;
    rig.Plug(0, {}, FullUnit());
    auto form = rig.MakeForm();
    form->show();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form) || !form->FThereAreErrorCodes) {
        std::fprintf(stderr, "the unit was not identified with its trouble codes\n");
        return 1;
    }
    // A second unit of the same kind for the runs without the window.
    kvxemu::Emulator spare(kvxemu::Emulator::Options{FullUnit()});

    kvxbench::LoadSpan loadSpan;
    Series window, hidden, sequence, raw;
    for (int run = 0; run < runs; ++run) {
        for (const bool shown : {true, false}) {
            form->setVisible(shown);
            kvxbench::RunFor(50);  // laid out and painted before the run
            const kvxbench::Stopwatch clock;
            if (!kvxbench::RunUntilUnlocked(*form,
                                            [&] { form->ActionReadTroubleCodesExecute(); }) ||
                form->reUpdateLog->document()->blockCount() != kRecords + 1) {
                std::fprintf(stderr, "run %d: the window did not list the area\n", run + 1);
                return 1;
            }
            (shown ? window : hidden).Add(clock.Read());
        }
        {
            kvxtest::PortChannel channel(spare.CommandPortPath());
            const kvxbench::Stopwatch clock;
            const kvx::TDTCReadResult result =
                kvx::ReadTroubleCodes(channel, [](int, const kvx::TDTCRecord&) {});
            sequence.Add(clock.Read());
            if (result.records != kRecords) {
                std::fprintf(stderr, "run %d: the sequence read %d records\n", run + 1,
                             result.records);
                return 1;
            }
        }
        {
            kvxbench::RawPort port(spare.CommandPortPath());
            const kvxbench::Stopwatch clock;
            if (!port.Open() || !RawRead(port)) {
                std::fprintf(stderr, "run %d: the raw exchanges failed\n", run + 1);
                return 1;
            }
            raw.Add(clock.Read());
        }
    }

    loadSpan.End();

    std::printf("full trouble-code area, %d records, %d runs of each kind; %s\n", kRecords, runs,
                loadSpan.Text().c_str());
    std::printf("whole read (wall clock; CPU of the whole process, emulator included):\n");
    window.Print("window shown, until unlocked");
    hidden.Print("window hidden (nothing painted)");
    sequence.Print("sequence over the channel");
    raw.Print("raw exchanges");
    std::printf(
        "tool's own time beyond the raw exchanges of the same run, the window's runs less its "
        "%.0f ms deliberate unlock (medians):\n",
        kvxbench::kDeliberateUnlockMs);
    const auto own = [&](const char* name, const Series& s, double pause) {
        const std::vector<double> wall = kvxbench::PairedBeyond(s.wall, raw.wall, pause);
        std::printf("  %-38s wall %7.2f ms (10th %7.2f, 90th %7.2f)   CPU %7.2f ms\n", name,
                    kvxbench::Median(wall), kvxbench::Percentile(wall, 10),
                    kvxbench::Percentile(wall, 90),
                    kvxbench::Median(s.cpu) - kvxbench::Median(raw.cpu));
        return kvxbench::Median(wall);
    };
    const double shownOwn = own("window shown", window, kvxbench::kDeliberateUnlockMs);
    own("window hidden", hidden, kvxbench::kDeliberateUnlockMs);
    own("sequence", sequence, 0);
    kvxbench::PrintUserWait("window shown ", window.wall, raw.wall, kvxbench::kDeliberateUnlockMs);
    kvxbench::PrintUserWait("window hidden", hidden.wall, raw.wall, kvxbench::kDeliberateUnlockMs);
    std::printf("  goal: window shown, own time at most %.0f ms: %.2f ms, %s\n", kGoalOwnMs,
                shownOwn, kvxbench::Verdict(shownOwn <= kGoalOwnMs));
    std::printf(
        "context switches per record (medians): window shown %.1f, hidden %.1f, sequence %.1f, "
        "raw %.1f\n",
        kvxbench::Median(window.switches) / kRecords, kvxbench::Median(hidden.switches) / kRecords,
        kvxbench::Median(sequence.switches) / kRecords, kvxbench::Median(raw.switches) / kRecords);
    return 0;
}
