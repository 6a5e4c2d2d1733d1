// Reading a full trouble-code area (256 records, 256 "sfrd" exchanges) against an emulated unit
// that answers at once.
//
// 1. Window: ActionReadTroubleCodesExecute until the interface unlocks, the 256 lines in the
//    service log pane included, with the window shown and painting, and hidden; the tool's own
//    time is the whole less the same 256 exchanges done raw over a pseudo-terminal (RawPort) and
//    less the 10 ms the unlock waits on purpose.
// 2. Sequence: the read alone over the command channel without a window (kvxtest::PortChannel),
//    beside the raw exchanges.
// Runs of the kinds are interleaved so that the machine's drift falls on all alike.
//
// Usage: bench_troublecodes [runs]   (default 30)
#include <QApplication>
#include <QEventLoop>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/TroubleCodeArea.h"
#include "services/TroubleCodeCommands.h"
#include "support/PortChannel.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

constexpr int kRecords = 256;
constexpr double kDeliberateUnlockMs = 10;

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

    std::vector<double> window, hidden, sequence, raw;
    for (int run = 0; run < runs; ++run) {
        for (const bool shown : {true, false}) {
            form->setVisible(shown);
            const auto start = Clock::now();
            form->ActionReadTroubleCodesExecute();
            if (!kvxbench::WaitUnlocked(*form) ||
                form->reUpdateLog->document()->blockCount() != kRecords + 1) {
                std::fprintf(stderr, "run %d: the window did not list the area\n", run + 1);
                return 1;
            }
            (shown ? window : hidden).push_back(MicrosSince(start) / 1000);
        }

        {
            kvxtest::PortChannel channel(spare.CommandPortPath());
            const auto start = Clock::now();
            const kvx::TDTCReadResult result =
                kvx::ReadTroubleCodes(channel, [](int, const kvx::TDTCRecord&) {});
            sequence.push_back(MicrosSince(start) / 1000);
            if (result.records != kRecords) {
                std::fprintf(stderr, "run %d: the sequence read %d records\n", run + 1,
                             result.records);
                return 1;
            }
        }
        {
            kvxbench::RawPort port(spare.CommandPortPath());
            const auto start = Clock::now();
            if (!port.Open() || !RawRead(port)) {
                std::fprintf(stderr, "run %d: the raw exchanges failed\n", run + 1);
                return 1;
            }
            raw.push_back(MicrosSince(start) / 1000);
        }
    }

    const double rawMedian = kvxbench::Median(raw);
    std::vector<double> windowOwn, hiddenOwn, sequenceOwn;
    for (const double ms : window)
        windowOwn.push_back(ms - rawMedian - kDeliberateUnlockMs);
    for (const double ms : hidden)
        hiddenOwn.push_back(ms - rawMedian - kDeliberateUnlockMs);
    for (const double ms : sequence)
        sequenceOwn.push_back(ms - rawMedian);
    std::printf("full trouble-code area, %d records, %d runs of each kind\n", kRecords, runs);
    kvxbench::PrintMs("window shown, until unlocked", window);
    kvxbench::PrintMs("window hidden (nothing painted)", hidden);
    kvxbench::PrintMs("sequence over the channel", sequence);
    kvxbench::PrintMs("raw exchanges", raw);
    std::printf("tool's own time beyond the exchanges:\n");
    kvxbench::PrintMs("window shown (less the 10 ms unlock)", windowOwn);
    kvxbench::PrintMs("window hidden", hiddenOwn);
    kvxbench::PrintMs("sequence", sequenceOwn);
    std::printf("goal: the window's own time under 20 ms\n");
    return 0;
}
