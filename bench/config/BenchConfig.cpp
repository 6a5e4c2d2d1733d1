// The configuration Read (138 exchanges) and Write (17 exchanges) against an emulated unit that
// answers at once, and the load and save of a full configuration file.
//
// 1. Window: ActionReadExecute / ActionWriteExecute until the interface unlocks, with the window
//    shown (painting, as a user has it) and hidden. Printed: window / raw, and the window's own
//    time: the whole less the same exchanges done raw over a pseudo-terminal (RawPort) in the
//    same run and less the window's deliberate unlock (its deferred unlock); beside it the time a
//    user waits (the whole, that pause included) and its ratio to raw. Goals (window shown): the
//    Read's own time at most 1.5 x its raw exchanges, the Write's at most 2 ms.
// 2. Sequence: ReadDeviceConfig / WriteDeviceConfig over the command channel without a window
//    (kvxtest::PortChannel), beside the raw exchanges.
// 3. Files: SaveConfigToFile and LoadConfigFromFile of a record with every field set.
// 4. Realistic units (each answer 1 ms after its command): the Read through the shown window (its
//    deliberate unlock left out) and as a sequence, beside its raw exchanges and the raw
//    exchanges with the hop: goals at most 5 % over raw and at most 50 us of the tool's own cost
//    per exchange.
// Runs of the kinds are interleaved so that the machine's drift falls on all alike; the context
// switches of the process (its threads and the emulator's) are counted per exchange.
//
// Usage: bench_config [runs]   (default 20)
#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/ConfigTransfer.h"
#include "bench/RawPort.h"
#include "bench/RealisticUnit.h"
#include "bench/WindowWorker.h"
#include "config/ConfigFile.h"
#include "config/DeviceConfig.h"
#include "support/PortChannel.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

// One kind of run: its times in milliseconds and its context switches.
struct Runs {
    std::vector<double> ms;
    std::vector<double> switches;

    void Add(const kvxbench::Stopwatch::Lap& lap) {
        ms.push_back(lap.WallMs());
        switches.push_back(static_cast<double>(lap.switches));
    }
};

struct Series {
    Runs shown, hidden, sequence, raw;
};

template <class Goal>
void Report(const char* what, const Series& s, std::size_t exchanges, const char* goalText,
            Goal goalMs) {
    const double raw = kvxbench::Median(s.raw.ms);
    const double n = static_cast<double>(exchanges);
    std::printf("%s, %zu exchanges\n", what, exchanges);
    kvxbench::PrintMs("window shown, until unlocked", s.shown.ms);
    kvxbench::PrintMs("window hidden, until unlocked", s.hidden.ms);
    kvxbench::PrintMs("sequence over the channel", s.sequence.ms);
    kvxbench::PrintMs("raw exchanges", s.raw.ms);
    std::printf("  own time = window - raw exchanges of the run - %.0f ms deliberate unlock\n",
                kvxbench::kDeliberateUnlockMs);
    kvxbench::ReportWindow("window shown ", s.shown.ms, s.raw.ms, goalText, goalMs);
    kvxbench::ReportWindow("window hidden", s.hidden.ms, s.raw.ms, goalText, goalMs);
    std::printf("  sequence per exchange, whole       %8.3f ms  (%.2f x the raw round trip)\n",
                kvxbench::Median(s.sequence.ms) / n, kvxbench::Median(s.sequence.ms) / raw);
    std::printf(
        "  context switches per exchange (medians): window shown %.1f, hidden %.1f, sequence "
        "%.1f, raw %.1f\n",
        kvxbench::Median(s.shown.switches) / n, kvxbench::Median(s.hidden.switches) / n,
        kvxbench::Median(s.sequence.switches) / n, kvxbench::Median(s.raw.switches) / n);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxtest::UnitRig rig;
    kvxemu::Emulator& unit = rig.Plug(0);
    kvxbench::HoldVehicle(unit);
    auto form = rig.MakeForm();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form)) {
        std::fprintf(stderr, "the unit was not identified\n");
        return 1;
    }
    // A second unit of the same kind for the runs without the window.
    kvxemu::Emulator spare;
    const std::vector<std::string> readCommands = kvxbench::TransferCommands(spare, true);
    const std::vector<std::string> writeCommands = kvxbench::TransferCommands(spare, false);
    if (readCommands.size() != 138 || writeCommands.size() != 17) {
        std::fprintf(stderr, "the sequences did not run whole\n");
        return 1;
    }

    kvxbench::LoadSpan loadSpan;
    Series read, write;
    // One timed piece of work: its wall-clock time and the context switches it took.
    const auto timed = [](Runs& into, const auto& work) {
        const kvxbench::Stopwatch watch;
        const bool ok = work();
        into.Add(watch.Read());
        return ok;
    };
    for (int run = 0; run < runs; ++run) {
        for (const bool reading : {true, false}) {
            Series& s = reading ? read : write;
            for (const bool shown : {true, false}) {
                form->setVisible(shown);
                kvxbench::RunFor(50);  // laid out and painted before the run
                const bool ok = timed(shown ? s.shown : s.hidden,
                                      [&] { return kvxbench::WindowTransfer(*form, reading); });
                if (!ok) {
                    std::fprintf(stderr, "run %d: the window's sequence failed\n", run + 1);
                    return 1;
                }
            }
            {
                kvxtest::PortChannel channel(spare.CommandPortPath());
                kvx::TConfigData config;
                kvx::SetDefaultConfig(config);
                const bool ok = timed(s.sequence, [&] {
                    return kvxbench::ChannelTransfer(channel, config, reading);
                });
                if (!ok) {
                    std::fprintf(stderr, "run %d: the sequence failed\n", run + 1);
                    return 1;
                }
            }
            kvxbench::RawPort port(spare.CommandPortPath());
            if (!port.Open() || !timed(s.raw, [&] {
                    return kvxbench::RawExchanges(port, reading ? readCommands : writeCommands);
                })) {
                std::fprintf(stderr, "run %d: the raw exchanges failed\n", run + 1);
                return 1;
            }
        }
    }

    // The Read again, against units that answer as a real one does.
    kvxbench::AnswerAsARealUnit(unit);
    kvxbench::AnswerAsARealUnit(spare);
    Series realistic;
    Runs realisticHop;
    for (int run = 0; run < std::max(3, runs / 4); ++run) {
        form->setVisible(true);
        kvxbench::RunFor(50);
        bool ok = timed(realistic.shown, [&] { return kvxbench::WindowTransfer(*form, true); });
        {
            // Each reader of the port on its own: two would take each other's bytes.
            kvxtest::PortChannel channel(spare.CommandPortPath());
            kvx::TConfigData config;
            kvx::SetDefaultConfig(config);
            ok = ok && timed(realistic.sequence,
                             [&] { return kvxbench::ChannelTransfer(channel, config, true); });
        }
        {
            kvxbench::RawPort port(spare.CommandPortPath());
            ok = ok && port.Open() &&
                 timed(realistic.raw, [&] { return kvxbench::RawExchanges(port, readCommands); });
        }
        kvxbench::HopPort hopped(spare.CommandPortPath());
        ok = ok && hopped.Open() &&
             timed(realisticHop, [&] { return kvxbench::RawExchanges(hopped, readCommands); });
        if (!ok) {
            std::fprintf(stderr, "realistic run %d: a Read failed\n", run + 1);
            return 1;
        }
    }
    loadSpan.End();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.kvxx"));
    kvx::TConfigData record;
    kvx::SetDefaultConfig(record);
    std::vector<double> save, load, build;
    for (int run = 0; run < std::max(runs, 100); ++run) {
        auto start = Clock::now();
        if (!kvx::SaveConfigToFile(path, record)) {
            std::fprintf(stderr, "the file could not be saved\n");
            return 1;
        }
        save.push_back(MicrosSince(start) / 1000);
        start = Clock::now();
        const QByteArray document = kvx::ConfigFileBytes(record);
        build.push_back(MicrosSince(start) / 1000);
        if (document.isEmpty())
            return 1;
        kvx::TConfigData loaded;
        start = Clock::now();
        if (!kvx::LoadConfigFromFile(path, loaded)) {
            std::fprintf(stderr, "the file could not be loaded\n");
            return 1;
        }
        load.push_back(MicrosSince(start) / 1000);
    }

    std::printf("configuration Read and Write, %d runs of each kind; %s\n", runs,
                loadSpan.Text().c_str());
    Report("Read", read, readCommands.size(), kvxbench::kReadGoalText, kvxbench::ReadGoalMs);
    Report("Write", write, writeCommands.size(), "at most 2 ms", [](double) { return 2.0; });
    kvxbench::PrintRealisticWindow("configuration Read", readCommands.size(), realistic.shown.ms,
                                   realistic.raw.ms, realisticHop.ms);
    kvxbench::PrintRealistic("configuration Read as a sequence over the channel, no window",
                             readCommands.size(), kvxbench::Median(realistic.sequence.ms),
                             kvxbench::Median(realistic.raw.ms), kvxbench::Median(realisticHop.ms));
    std::printf("full configuration file, 137 parameters, %zu runs\n", save.size());
    kvxbench::PrintMs("save (written and synced to disk)", save);
    kvxbench::PrintMs("  of it the document alone", build);
    kvxbench::PrintMs("load", load);
    std::printf("  goal: load and save under 5 ms each: load %s, save %s\n",
                kvxbench::Verdict(kvxbench::Median(load) < 5),
                kvxbench::Verdict(kvxbench::Median(save) < 5));
    return 0;
}
