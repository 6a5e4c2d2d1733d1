// The configuration Read (138 exchanges) and Write (17 exchanges) against an emulated unit that
// answers at once, and the load and save of a full configuration file.
//
// 1. Window: ActionReadExecute / ActionWriteExecute until the interface unlocks (the window
//    hidden); the tool's own time is the whole less the same exchanges done raw over a
//    pseudo-terminal (RawPort) and less the 10 ms the unlock waits on purpose.
// 2. Sequence: ReadDeviceConfig / WriteDeviceConfig over the command channel without a window
//    (kvxtest::PortChannel), beside the raw exchanges.
// 3. Files: SaveConfigToFile and LoadConfigFromFile of a record with every field set.
// Runs of the kinds are interleaved so that the machine's drift falls on all alike.
//
// Usage: bench_config [runs]   (default 20)
#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "config/ConfigFile.h"
#include "config/DeviceConfig.h"
#include "support/PortChannel.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

constexpr double kDeliberateUnlockMs = 10;

// The commands a sequence sends, as the unit received them.
std::vector<std::string> Commands(kvxemu::Emulator& unit, bool read) {
    unit.ClearReceived();
    kvxtest::PortChannel channel(unit.CommandPortPath());
    kvx::TConfigData config;
    kvx::SetDefaultConfig(config);
    QString error;
    QStringList skipped;
    const bool ok = read ? kvx::ReadDeviceConfig(channel, config, error, skipped, {})
                         : kvx::WriteDeviceConfig(channel, config, error, skipped, {});
    return ok ? unit.ReceivedCommands() : std::vector<std::string>{};
}

bool Raw(kvxbench::RawPort& port, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
        if (!port.Exchange(command))
            return false;
    }
    return true;
}

struct Series {
    std::vector<double> window, sequence, raw;
};

void Report(const char* what, const Series& s, std::size_t exchanges) {
    const double raw = kvxbench::Median(s.raw);
    const double rawPer = raw / static_cast<double>(exchanges);
    const double windowOwn = kvxbench::Median(s.window) - raw - kDeliberateUnlockMs;
    const double sequenceOwn = kvxbench::Median(s.sequence) - raw;
    std::printf("%s, %zu exchanges\n", what, exchanges);
    kvxbench::PrintMs("window, until unlocked", s.window);
    kvxbench::PrintMs("sequence over the channel", s.sequence);
    kvxbench::PrintMs("raw exchanges", s.raw);
    std::printf("  raw round trip per exchange        %8.3f ms\n", rawPer);
    std::printf("  sequence per exchange, whole       %8.3f ms  (%.2f x the raw round trip)\n",
                kvxbench::Median(s.sequence) / static_cast<double>(exchanges),
                kvxbench::Median(s.sequence) / raw);
    std::printf("  window's own time per exchange     %8.3f ms  (%.2f x the raw round trip)\n",
                windowOwn / static_cast<double>(exchanges),
                windowOwn / static_cast<double>(exchanges) / rawPer);
    std::printf("  sequence's own time per exchange   %8.3f ms  (%.2f x the raw round trip)\n",
                sequenceOwn / static_cast<double>(exchanges),
                sequenceOwn / static_cast<double>(exchanges) / rawPer);
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxtest::UnitRig rig;
    // A unit that holds a VIN and a vehicle type: the Write takes the editor's values, and the
    // editor asks before it takes a configuration without them.
    kvxemu::Emulator& unit = rig.Plug(0);
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"EGTS_VEHICLE_VIN", "XTA21099012345678"},
          {"EGTS_VEHICLE_TYPE", "1"}})
        unit.WithUnit([&](kvxemu::UnitModel& u) {
            u.config.live[name].value = value;
            u.config.saved[name].value = value;  // "pload" brings the saved values back
        });
    auto form = rig.MakeForm();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form)) {
        std::fprintf(stderr, "the unit was not identified\n");
        return 1;
    }
    // A second unit of the same kind for the runs without the window.
    kvxemu::Emulator spare;
    const std::vector<std::string> readCommands = Commands(spare, true);
    const std::vector<std::string> writeCommands = Commands(spare, false);
    if (readCommands.size() != 138 || writeCommands.size() != 17) {
        std::fprintf(stderr, "the sequences did not run whole\n");
        return 1;
    }

    Series read, write;
    for (int run = 0; run < runs; ++run) {
        for (const bool reading : {true, false}) {
            Series& s = reading ? read : write;
            auto start = Clock::now();
            if (reading)
                form->ActionReadExecute();
            else
                form->ActionWriteExecute();
            if (!kvxbench::WaitUnlocked(*form) || !form->FConfig.FIOError.isEmpty()) {
                std::fprintf(stderr, "run %d: the window's sequence failed\n", run + 1);
                return 1;
            }
            s.window.push_back(MicrosSince(start) / 1000);

            {
                kvxtest::PortChannel channel(spare.CommandPortPath());
                kvx::TConfigData config;
                kvx::SetDefaultConfig(config);
                QString error;
                QStringList skipped;
                start = Clock::now();
                const bool ok = reading
                                    ? kvx::ReadDeviceConfig(channel, config, error, skipped, {})
                                    : kvx::WriteDeviceConfig(channel, config, error, skipped, {});
                s.sequence.push_back(MicrosSince(start) / 1000);
                if (!ok) {
                    std::fprintf(stderr, "run %d: the sequence failed\n", run + 1);
                    return 1;
                }
            }
            kvxbench::RawPort port(spare.CommandPortPath());
            start = Clock::now();
            if (!port.Open() || !Raw(port, reading ? readCommands : writeCommands)) {
                std::fprintf(stderr, "run %d: the raw exchanges failed\n", run + 1);
                return 1;
            }
            s.raw.push_back(MicrosSince(start) / 1000);
        }
    }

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

    std::printf("configuration Read and Write, %d runs of each kind (window hidden)\n", runs);
    Report("Read", read, readCommands.size());
    Report("Write", write, writeCommands.size());
    std::printf("full configuration file, 137 parameters, %zu runs\n", save.size());
    kvxbench::PrintMs("save (written and synced to disk)", save);
    kvxbench::PrintMs("  of it the document alone", build);
    kvxbench::PrintMs("load", load);
    std::printf(
        "goals: own time per exchange within 2x the raw round trip; load and save under "
        "5 ms each\n");
    return 0;
}
