// Cost of command exchanges through the tool's transport.
//
// 1. Exchanges: "nop" through SendCmd on a worker with the window's receive handler on the UI
//    thread, the window shown, against the emulated unit, beside a raw baseline that writes the
//    same line and reads the same answer over the same pseudo-terminal with plain system calls,
//    and beside the raw baseline with the design's one hop (HopPort: the answer read on a second
//    thread and handed over). As a Read sends its exchanges one after another, each kind runs in
//    blocks of consecutive exchanges on the one unit's port, and the blocks of the kinds take
//    turns, which of them goes first turning too: the machine's drift falls on all alike, and no
//    kind's late wake-ups spill into another's timing. Printed are the median, the 99th
//    percentile and the process CPU per exchange (emulator included, the same for all), the ratio
//    of the medians and the range of the ratios of the blocks of one turn. Goal: at most 1.3 x
//    raw, with what the raw baseline with the hop adds beside what the tool adds.
//    Then the same against a realistic unit (each answer 1 ms after its command): the tool's time
//    over raw, goal at most 5 %, and its own cost per exchange, goal at most 50 us.
// 2. A whole configuration Read (138 exchanges) chosen in the shown window until the interface
//    unlocks, the runs interleaved with the same exchanges done raw, as bench_config times it:
//    the tool's own time of a Read, measured rather than derived from the exchanges above, and
//    the time a user waits (the deliberate unlock included) beside raw. Goal, bench_config's: the
//    own time at most 1.5 x the raw exchanges. Then against realistic units, with the goals of
//    the realistic exchanges: the Read's sequence through the window's transport (timed as the
//    erase and the firmware transfer are), turn about with the same exchanges raw and raw with
//    the hop on the one unit's port, and the Read chosen in the window (its deliberate unlock
//    left out).
// 3. Answer sizes: the receive handler's cost for answers of 1, 4, 16 and 60 KB arriving in
//    64-byte USB packets, per byte; goal: at 60 KB at most 1.5 x the cost per byte at 1 KB.
//
// Usage: bench_transport [exchanges] [reads]   (default 10000 of each kind, 20 Reads; a tenth
// of each against the realistic unit, at least one block of exchanges and 3 Reads)
#include <QApplication>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/ConfigTransfer.h"
#include "bench/RawPort.h"
#include "bench/RealisticUnit.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"
#include "link/AnswerCollector.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

constexpr double kGoalRatio = 1.3;
constexpr double kGoalSizeRatio = 1.5;

struct Series {
    std::vector<double> micros;
    std::vector<double> blockMedians;
    double cpuMicros = 0;
    int failures = 0;

    void EndBlock(std::size_t blockStart) {
        blockMedians.push_back(kvxbench::Median(std::vector<double>(
            micros.begin() + static_cast<std::ptrdiff_t>(blockStart), micros.end())));
    }
    void Print(const char* name) const {
        std::printf("  %-28s median %6.1f us   p99 %6.1f us   CPU %6.1f us per exchange\n", name,
                    kvxbench::Median(micros), kvxbench::Percentile(micros, 99),
                    cpuMicros / static_cast<double>(micros.size()));
    }
};

// Consecutive exchanges of one kind, as a Read sends them; the kinds take turns by blocks.
constexpr int kBlock = 250;

// One timed exchange into `series`.
template <class Exchange>
void Timed(Series& series, const Exchange& exchange) {
    const kvxbench::Stopwatch watch;
    const bool ok = exchange();
    const kvxbench::Stopwatch::Lap lap = watch.Read();
    if (!ok)
        ++series.failures;
    series.micros.push_back(lap.wallMicros);
    series.cpuMicros += lap.cpuMicros;
}

// The exchanges of one run of the three kinds.
struct Exchanges {
    Series tool;
    Series raw;
    Series hop;
};

// The kinds, in the order of Exchanges.
enum Kind { kTool, kRaw, kHop, kKinds };

// Runs body(exchange) with the port of the unit opened for `kind` and closes it after: each kind
// has the port to itself for its turn (two readers of one pseudo-terminal would take each other's
// bytes). The exchange is empty when the port did not open.
template <class Body>
void WithPort(Kind kind, TMainForm& form, const std::string& port, Body body) {
    if (kind == kTool) {
        const kvxbench::ToolPort opened(form, port);
        QStringList lines;
        body(opened.Open() ? std::function<bool()>([&] {
            return form.SendCmd(QStringLiteral("nop"), 2000, lines) == kvx::RECV_OK;
        })
                           : std::function<bool()>());
    } else if (kind == kRaw) {
        kvxbench::RawPort bare(port);
        body(bare.Open() ? std::function<bool()>([&] { return bare.Exchange("nop"); })
                         : std::function<bool()>());
    } else {
        kvxbench::HopPort hopped(port);
        body(hopped.Open() ? std::function<bool()>([&] { return hopped.Exchange("nop"); })
                           : std::function<bool()>());
    }
}

// The kind that runs `k`th in turn `turn`: which goes first turns from one turn to the next.
Kind KindInTurn(int turn, int k) {
    return static_cast<Kind>((turn + k) % kKinds);
}

// Runs on a worker while the UI thread runs the window's event loop: `count` exchanges of each
// kind on the unit's port, in blocks of kBlock, the kinds taking turns by blocks.
void RunExchanges(TMainForm& form, const std::string& port, int count, Exchanges& out) {
    Series* const series[kKinds] = {&out.tool, &out.raw, &out.hop};
    for (int turn = 0; turn * kBlock < count; ++turn) {
        const int size = std::min(kBlock, count - turn * kBlock);
        for (int k = 0; k < kKinds; ++k) {
            const Kind kind = KindInTurn(turn, k);
            Series& into = *series[kind];
            WithPort(kind, form, port, [&](const std::function<bool()>& exchange) {
                if (!exchange) {
                    into.failures += size;
                    return;
                }
                // The first exchange after the port's opening stays out of the timing.
                if (!exchange())
                    ++into.failures;
                const std::size_t start = into.micros.size();
                for (int i = 0; i < size; ++i)
                    Timed(into, exchange);
                into.EndBlock(start);
            });
        }
    }
}

// `count` exchanges of each kind against a fresh unit; false when one failed.
bool MeasureExchanges(int count, bool realistic, Exchanges& out) {
    kvxemu::Emulator unit;
    if (realistic)
        kvxbench::AnswerAsARealUnit(unit);
    kvxbench::RunBesideWindow(
        [&](TMainForm& form) { RunExchanges(form, unit.CommandPortPath(), count, out); });
    if (out.tool.failures > 0 || out.raw.failures > 0 || out.hop.failures > 0) {
        std::fprintf(stderr, "exchanges failed: tool %d, raw %d, hop %d of %d each\n",
                     out.tool.failures, out.raw.failures, out.hop.failures, count);
        return false;
    }
    return true;
}

// Whole configuration Reads through the window and the same exchanges raw, in milliseconds.
struct ReadRuns {
    std::vector<double> window;
    std::vector<double> raw;
    std::vector<double> hop;  // the raw exchanges with the hop, where run
    std::size_t exchanges = 0;
};

// Reads the configuration of an identified unit through the shown window `runs` times, each run
// followed by the same exchanges raw on a second unit of the same kind. False when a run failed.
bool MeasureReads(int runs, bool realistic, ReadRuns& out) {
    kvxtest::UnitRig rig;
    kvxemu::Emulator& unit = rig.Plug(0);
    kvxbench::HoldVehicle(unit);
    auto form = rig.MakeForm();
    form->show();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form)) {
        std::fprintf(stderr, "the unit was not identified\n");
        return false;
    }
    // Its unit holds the same vehicle, so that the raw Read gets the window's answers byte for
    // byte.
    kvxemu::Emulator spare;
    kvxbench::HoldVehicle(spare);
    const std::vector<std::string> commands = kvxbench::TransferCommands(spare, true);
    if (commands.empty()) {
        std::fprintf(stderr, "the Read's sequence did not run whole\n");
        return false;
    }
    if (realistic) {
        kvxbench::AnswerAsARealUnit(unit);
        kvxbench::AnswerAsARealUnit(spare);
    }
    out.exchanges = commands.size();
    kvxbench::RunFor(50);  // laid out and painted before the first run
    for (int run = 0; run < runs; ++run) {
        unit.ClearReceived();
        auto start = Clock::now();
        const bool read = kvxbench::WindowTransfer(*form, true);
        out.window.push_back(MicrosSince(start) / 1000);
        // The window must have sent the whole Read, not ended early.
        if (!read || unit.ReceivedCommands().size() != commands.size()) {
            std::fprintf(stderr, "Read %d: the window's Read failed\n", run + 1);
            return false;
        }
        kvxbench::RawPort port(spare.CommandPortPath());
        start = Clock::now();
        if (!port.Open() || !kvxbench::RawExchanges(port, commands)) {
            std::fprintf(stderr, "Read %d: the raw exchanges failed\n", run + 1);
            return false;
        }
        out.raw.push_back(MicrosSince(start) / 1000);
    }
    return true;
}

// Reads of the configuration through the window's transport alone (the sequence on a worker, the
// answers received by the window on its UI thread; no action, no interface lock), beside the same
// exchanges raw and raw with the hop, against a realistic unit: as the erase and the firmware
// transfer are timed. The three take turns on the unit's port, which of them goes first turning.
bool MeasureTransportReads(int runs, ReadRuns& out) {
    kvxemu::Emulator unit;
    const std::vector<std::string> commands = kvxbench::TransferCommands(unit, true);
    if (commands.empty())
        return false;
    out.exchanges = commands.size();
    kvxbench::AnswerAsARealUnit(unit);
    const std::string port = unit.CommandPortPath();
    bool ok = true;
    kvxbench::RunBesideWindow([&](TMainForm& form) {
        for (int run = 0; ok && run < runs; ++run) {
            for (int k = 0; ok && k < kKinds; ++k) {
                const Kind kind = KindInTurn(run, k);
                if (kind == kTool) {
                    const kvxbench::ToolPort opened(form, port);
                    kvx::TConfigData config;
                    kvx::SetDefaultConfig(config);
                    const auto start = Clock::now();
                    ok = opened.Open() && form.ReadDeviceConfig(config);
                    out.window.push_back(MicrosSince(start) / 1000);
                } else if (kind == kRaw) {
                    kvxbench::RawPort bare(port);
                    const auto start = Clock::now();
                    ok = bare.Open() && kvxbench::RawExchanges(bare, commands);
                    out.raw.push_back(MicrosSince(start) / 1000);
                } else {
                    kvxbench::HopPort hopped(port);
                    const auto start = Clock::now();
                    ok = hopped.Open() && kvxbench::RawExchanges(hopped, commands);
                    out.hop.push_back(MicrosSince(start) / 1000);
                }
            }
        }
    });
    if (!ok)
        std::fprintf(stderr, "a Read through the window's transport failed\n");
    return ok;
}

// An OK answer of about `bytes` bytes: the echo, data lines of 64 characters, the terminator.
QByteArray AnswerOf(int bytes) {
    QByteArray answer = "big\n";
    for (int n = 0; answer.size() < bytes - 8; ++n)
        answer +=
            QByteArray("^DATA: ") + QByteArray::number(100000 + n) + QByteArray(50, 'A') + '\n';
    return answer + "*\n* OK\n";
}

// False when an answer was not taken.
bool AnswerSizes() {
    constexpr qsizetype kPacket = 64;
    std::printf("\nreceive handler, answers in %lld-byte packets:\n",
                static_cast<long long>(kPacket));
    double perByteAt1K = 0;
    double perByteLargest = 0;
    for (const int kib : {1, 4, 16, 60}) {
        const QByteArray answer = AnswerOf(kib * 1024);
        const int repetitions = std::max(20, 2000 / kib);
        std::vector<double> nanosPerByte;
        for (int r = 0; r < repetitions; ++r) {
            kvx::TAnswerCollector collector;
            collector.BeginExchange(u"big");
            const auto start = Clock::now();
            bool answered = false;
            for (qsizetype at = 0; at < answer.size(); at += kPacket)
                answered |= collector.Receive(
                    QByteArrayView(answer).sliced(at).first(std::min(kPacket, answer.size() - at)),
                    true, {});
            const double micros = MicrosSince(start);
            if (!answered) {
                std::fprintf(stderr, "the answer of %d KB was not taken\n", kib);
                return false;
            }
            nanosPerByte.push_back(micros * 1000 / static_cast<double>(answer.size()));
        }
        const double median = kvxbench::Median(nanosPerByte);
        if (kib == 1)
            perByteAt1K = median;
        perByteLargest = median;
        std::printf(
            "  %2d KB: median %6.2f ns per byte, %7.1f us per answer, %.2fx the 1 KB cost\n", kib,
            median, median * static_cast<double>(answer.size()) / 1000, median / perByteAt1K);
    }
    const double growth = perByteLargest / perByteAt1K;
    std::printf("  goal: the cost per byte at 60 KB at most %.1f x that at 1 KB: %.2f x, %s\n",
                kGoalSizeRatio, growth, kvxbench::Verdict(growth <= kGoalSizeRatio));
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(kBlock, std::atoi(argv[1])) : 10000;
    const int reads = argc > 2 ? std::max(1, std::atoi(argv[2])) : 20;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxbench::LoadSpan loadSpan;
    Exchanges exchanges;
    ReadRuns read;
    Exchanges realistic;
    ReadRuns realisticRead;
    ReadRuns realisticTransportRead;
    if (!MeasureExchanges(count, false, exchanges) || !MeasureReads(reads, false, read) ||
        !MeasureExchanges(std::max(kBlock, count / 10), true, realistic) ||
        !MeasureTransportReads(std::max(3, reads / 4), realisticTransportRead) ||
        !MeasureReads(std::max(3, reads / 10), true, realisticRead))
        return 1;
    loadSpan.End();

    const Series& tool = exchanges.tool;
    const Series& raw = exchanges.raw;
    std::printf("%s\n", loadSpan.Text().c_str());
    std::printf(
        "exchanges: %d \"nop\" of each kind on one emulated unit's port, window shown, in blocks "
        "of %d consecutive exchanges, the kinds taking turns by blocks\n",
        count, kBlock);
    tool.Print("tool (SendCmd + receive):");
    raw.Print("raw (write + read on pty):");
    exchanges.hop.Print("raw + hop (read on a thread):");
    const double ratio = kvxbench::Median(tool.micros) / kvxbench::Median(raw.micros);
    std::vector<double> blockRatios;
    for (std::size_t i = 0; i < tool.blockMedians.size() && i < raw.blockMedians.size(); ++i)
        blockRatios.push_back(tool.blockMedians[i] / raw.blockMedians[i]);
    std::printf(
        "  ratio tool / raw: of the medians %.2f; blocks of a turn %.2f to %.2f; p99 %.2f; CPU "
        "%.2f\n",
        ratio, kvxbench::Percentile(blockRatios, 0), kvxbench::Percentile(blockRatios, 100),
        kvxbench::Percentile(tool.micros, 99) / kvxbench::Percentile(raw.micros, 99),
        tool.cpuMicros / raw.cpuMicros);
    kvxbench::PrintGoalAndHop(kvxbench::Median(tool.micros), kvxbench::Median(raw.micros),
                              kvxbench::Median(exchanges.hop.micros), kGoalRatio);

    const std::vector<double> own =
        kvxbench::PairedBeyond(read.window, read.raw, kvxbench::kDeliberateUnlockMs);
    const double readExchanges = static_cast<double>(read.exchanges);
    std::printf(
        "configuration Read through the window (shown), %d runs, each beside its %zu exchanges "
        "done raw\n",
        reads, read.exchanges);
    kvxbench::PrintMs("window, until unlocked", read.window);
    kvxbench::PrintMs("raw exchanges", read.raw);
    kvxbench::PrintMs("tool's own time", own);
    std::printf(
        "  (own time: the run less its raw exchanges and the %.0f ms deliberate unlock); per "
        "exchange %.1f us, of which a bare \"nop\" exchange above takes %.1f us beyond raw\n",
        kvxbench::kDeliberateUnlockMs, kvxbench::Median(own) * 1000 / readExchanges,
        kvxbench::Median(tool.micros) - kvxbench::Median(raw.micros));
    kvxbench::ReportWindow("window shown", read.window, read.raw, kvxbench::kReadGoalText,
                           kvxbench::ReadGoalMs);

    kvxbench::PrintRealistic("\"nop\" exchanges in blocks", 1,
                             kvxbench::Median(realistic.tool.micros) / 1000,
                             kvxbench::Median(realistic.raw.micros) / 1000,
                             kvxbench::Median(realistic.hop.micros) / 1000);
    kvxbench::PrintRealistic(
        "configuration Read through the window's transport", realisticTransportRead.exchanges,
        kvxbench::Median(realisticTransportRead.window),
        kvxbench::Median(realisticTransportRead.raw), kvxbench::Median(realisticTransportRead.hop));
    kvxbench::PrintRealisticWindow("configuration Read", realisticRead.exchanges,
                                   realisticRead.window, realisticRead.raw);
    return AnswerSizes() ? 0 : 1;
}
