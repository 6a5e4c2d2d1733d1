// Cost of the firmware update and of the image digest.
//
// 1. Transfer: the largest application image (491520 payload bytes) through each path, the
//    window's SendCmd under the updater with the window's own report routine (the progress
//    gauge, the lines of the service log pane), the window shown and painting, against an
//    emulated unit that answers at once, beside a raw baseline that writes the same command lines
//    and reads the same answers over the same kind of pseudo-terminal. Timed is the transfer
//    itself: every "sfwr" of the serial-flash path (payload, then header); "fwupd op=init" and
//    every "dnld" of the boot-loader path. Beside the raw baseline runs the raw baseline with the
//    design's one hop (HopPort: the answer read on a second thread and handed over). Rounds of
//    the kinds alternate, so the machine's drift falls on all alike. Goal: at most 1.25 x raw on
//    each path; printed are the ratio of the medians and the range of the rounds' ratios, and
//    what the raw baseline with the hop adds beside what the tool adds. Then the three against a
//    realistic unit (each answer 1 ms after its command): the tool's time over raw, goal at most
//    5 %, and its own cost per command, goal at most 50 us, on each path.
// 2. The whole update as the user waits for it: ActionUpdateFirmwareExecute in the shown window
//    of a connected unit until the interface unlocks, by each path, the unit restarting and found
//    again as a real one is; its parts timed by when the unit received the commands that begin
//    them: the opening checks, the staging erase, the transfer, the commit, and apart from them
//    the restart waits (the unit away, found again and identified, and the update's own pauses).
// 3. Digest: SHA1OfBuffer of 4 MiB beside "sha1sum" of the same bytes in a file (process start
//    and cached read included, as a user would run it).
//
// Usage: bench_firmware [rounds]   (default 20 of each kind per path; a fifth of them, at least
// 2, against the realistic unit and for the whole update)
#include <QApplication>
#include <QByteArray>
#include <QCheckBox>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/RealisticUnit.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"
#include "services/FirmwareUpdater.h"
#include "services/FirmwareWindowReport.h"
#include "services/SHA1.h"
#include "services/ServiceLogPane.h"
#include "support/FirmwareFileMaker.h"
#include "support/OpenFirmware.h"
#include "support/UnitRig.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

constexpr double kGoalRatio = 1.25;
constexpr double kGoalDigestRatio = 1.5;

// The window's channel, a unit that stays where it is: no reconnection is ever awaited.
class BenchHost : public kvx::FirmwareUpdateHost {
public:
    BenchHost(TMainForm& form, kvx::TDevState state) : form_(form), state_(state) {}
    kvx::CommandChannel& Channel() override { return form_; }
    kvx::TUnitStatus Unit() override { return {true, state_, 0, 0, {7, 0x0102, {}}}; }
    void ResetReconnected() override {}
    bool WaitReconnected(int) override { return false; }
    void Pause(int) override {}

private:
    TMainForm& form_;
    kvx::TDevState state_;
};

// The command lines the timed part of a path sends, as the updater sends them.
std::vector<std::string> TransferLines(const kvx::FirmwareImage& image, bool viaSerialFlash) {
    const QByteArray& data = image.Data();
    const quint32 size = image.Header().size;
    std::vector<std::string> lines;
    const quint32 block = viaSerialFlash ? kvx::FirmwareUpdater::kSerialFlashBlock
                                         : kvx::FirmwareUpdater::kBootLoaderBlock;
    const QByteArrayView header(data.constData(), 384);
    if (!viaSerialFlash) {
        lines.push_back("fwupd op=init");
        lines.push_back(kvx::FirmwareUpdater::Download(header).toStdString());
    }
    for (quint32 p = 0; p < size; p += block) {
        const QByteArrayView bytes(data.constData() + 384 + p, std::min(block, size - p));
        lines.push_back((viaSerialFlash ? kvx::FirmwareUpdater::SerialFlashWrite(384 + p, bytes)
                                        : kvx::FirmwareUpdater::Download(bytes))
                            .toStdString());
    }
    if (viaSerialFlash)
        lines.push_back(kvx::FirmwareUpdater::SerialFlashWrite(0, header).toStdString());
    return lines;
}

struct PathFigures {
    std::vector<double> toolMs;
    std::vector<double> rawMs;
    std::vector<double> hopMs;      // the raw baseline with the hop; empty when not run
    std::vector<double> toolCpuMs;  // the process's, the emulator's included
    std::vector<double> rawCpuMs;
    std::vector<double> toolSwitches;  // context switches of the process
    std::vector<double> rawSwitches;
    int failures = 0;
};

// What a round's transfer took; none when the round failed.
using Timing = std::optional<kvxbench::Stopwatch::Lap>;

// One update through the window's SendCmd; the transfer's time.
Timing ToolRound(TMainForm& form, const std::string& port, const kvx::FirmwareImage& image,
                 bool viaSerialFlash) {
    const kvxbench::ToolPort opened(form, port);
    if (!opened.Open())
        return {};
    BenchHost host(form, viaSerialFlash ? kvx::TSTATE_FIRM : kvx::TSTATE_BOOT);
    kvxbench::Stopwatch watch;
    Timing timing;
    quint32 written = 0;
    kvx::FirmwareWindowReport window(form);
    const auto report = [&](const kvx::TUpdateReport& r) {
        if (r.step == kvx::TUpdateStep::Writing || r.step == kvx::TUpdateStep::InBootLoader)
            watch.Restart();
        window(r);
        if (r.progress)
            written = *r.progress;
        const bool ended = viaSerialFlash ? r.step == kvx::TUpdateStep::Written
                                          : (r.progress && written == image.Header().size);
        if (ended)
            timing = watch.Read();
    };
    kvx::FirmwareUpdater updater(image, {viaSerialFlash, {}, 0}, host, report);
    updater.Run();
    return timing;
}

template <class Port>
Timing RawRound(const std::string& port, const std::vector<std::string>& lines) {
    Port raw(port);
    if (!raw.Open())
        return {};
    const kvxbench::Stopwatch watch;
    for (const std::string& line : lines)
        if (!raw.Exchange(line) || raw.Answer().find("* OK") == std::string::npos)
            return {};
    return watch.Read();
}

void RunPath(TMainForm& form, kvxemu::Emulator& emu, const kvx::FirmwareImage& image,
             bool viaSerialFlash, int rounds, bool withHop, PathFigures& figures) {
    emu.WithUnit([&](kvxemu::UnitModel& u) {
        u.mode = viaSerialFlash ? kvxemu::UnitMode::Firm : kvxemu::UnitMode::Boot;
    });
    const std::vector<std::string> lines = TransferLines(image, viaSerialFlash);
    // The raw rounds program the same staging area again: erase it as the tool did.
    const auto eraseStaging = [&] {
        if (viaSerialFlash)
            emu.WithUnit([](kvxemu::UnitModel& u) { u.flash.EraseSectors(0, 128); });
    };
    // Round 0 warms them up and is not counted.
    for (int r = 0; r <= rounds; ++r) {
        const Timing tool = ToolRound(form, emu.CommandPortPath(), image, viaSerialFlash);
        eraseStaging();
        const Timing raw = RawRound<kvxbench::RawPort>(emu.CommandPortPath(), lines);
        Timing hop;
        if (withHop) {
            eraseStaging();
            hop = RawRound<kvxbench::HopPort>(emu.CommandPortPath(), lines);
        }
        if (!tool || !raw || (withHop && !hop)) {
            ++figures.failures;
            continue;
        }
        if (r == 0)
            continue;
        figures.toolMs.push_back(tool->WallMs());
        figures.rawMs.push_back(raw->WallMs());
        if (hop)
            figures.hopMs.push_back(hop->WallMs());
        figures.toolCpuMs.push_back(tool->CpuMs());
        figures.rawCpuMs.push_back(raw->CpuMs());
        figures.toolSwitches.push_back(static_cast<double>(tool->switches));
        figures.rawSwitches.push_back(static_cast<double>(raw->switches));
    }
}

void PrintPath(const char* name, const PathFigures& f, std::size_t commands) {
    const double tool = kvxbench::Median(f.toolMs);
    const double raw = kvxbench::Median(f.rawMs);
    std::vector<double> ratios;
    for (std::size_t i = 0; i < f.toolMs.size(); ++i)
        ratios.push_back(f.toolMs[i] / f.rawMs[i]);
    std::printf("%-14s %4zu commands, %zu rounds\n", name, commands, f.toolMs.size());
    std::printf("  tool median %7.1f ms (%.1f to %.1f), raw median %7.1f ms (%.1f to %.1f)\n", tool,
                kvxbench::Percentile(f.toolMs, 0), kvxbench::Percentile(f.toolMs, 100), raw,
                kvxbench::Percentile(f.rawMs, 0), kvxbench::Percentile(f.rawMs, 100));
    std::printf("  ratio tool / raw: of the medians %.2f; rounds %.2f to %.2f (median %.2f)\n",
                tool / raw, kvxbench::Percentile(ratios, 0), kvxbench::Percentile(ratios, 100),
                kvxbench::Median(ratios));
    kvxbench::PrintGoalAndHop(tool, raw, kvxbench::Median(f.hopMs), kGoalRatio);
    std::printf("  process CPU (emulator included): tool %.1f ms, raw %.1f ms, ratio %.2f\n",
                kvxbench::Median(f.toolCpuMs), kvxbench::Median(f.rawCpuMs),
                kvxbench::Median(f.toolCpuMs) / kvxbench::Median(f.rawCpuMs));
    std::printf("  context switches per command: tool %.1f, raw %.1f\n",
                kvxbench::Median(f.toolSwitches) / static_cast<double>(commands),
                kvxbench::Median(f.rawSwitches) / static_cast<double>(commands));
}

// One part of the whole update: its name and the command whose arrival at the unit ends it
// (empty: the interface unlocks).
struct Part {
    const char* name;
    const char* endsWith;
};

// The whole update by one path in the window of a connected unit, `runs` times; false when one
// failed. Each part's times go to `partsMs`, in the order of `parts`.
bool WholeUpdate(kvxtest::FirmwareFileRecipe recipe, bool viaSerialFlash,
                 const std::vector<Part>& parts, int runs,
                 std::vector<std::vector<double>>& partsMs, std::vector<double>& wholeMs) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.fwu"));
    kvxtest::UnitRig rig;
    kvxemu::Emulator& unit = rig.Plug(0);
    auto form = rig.MakeForm();
    form->show();
    form->ActionConnectExecute();
    if (!kvxtest::WaitIdentified(*form))
        return false;
    partsMs.assign(parts.size(), {});
    for (int run = 0; run < runs; ++run) {
        // Newer than what the unit runs, every time: the unit takes only a newer image from its
        // serial flash, and only then does the update count as done.
        ++recipe.version;
        const QByteArray file = kvxtest::MakeFirmwareFile(recipe);
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size())
            return false;
        out.close();
        kvxtest::OpenFirmware(*form, path);
        form->cbUpdateMethodOTA->setChecked(viaSerialFlash);
        kvxbench::RunFor(50);
        unit.ClearReceived();
        const auto start = Clock::now();
        form->ActionUpdateFirmwareExecute();
        QEventLoop loop;
        QTimer check;
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (!form->FUILocked && !form->FConnecting)
                loop.quit();
        });
        check.start(1);
        QTimer::singleShot(120000, &loop, [&] { loop.exit(1); });
        if (loop.exec() != 0 || !form->FFirmware.FFWData.isEmpty()) {
            std::fprintf(stderr, "the whole update did not end done; the pane ends:\n%s\n",
                         qPrintable(form->reUpdateLog->toPlainText().right(400)));
            return false;
        }
        const auto end = Clock::now();
        wholeMs.push_back(std::chrono::duration<double, std::milli>(end - start).count());
        const std::vector<std::string> commands = unit.ReceivedCommands();
        const auto times = unit.ReceivedTimes();
        auto from = start;
        std::size_t at = 0;
        for (std::size_t p = 0; p < parts.size(); ++p) {
            auto to = end;
            if (*parts[p].endsWith != '\0') {
                while (at < commands.size() && commands[at].rfind(parts[p].endsWith, 0) != 0)
                    ++at;
                if (at == commands.size()) {
                    std::fprintf(stderr, "the unit never received \"%s\"\n", parts[p].endsWith);
                    return false;
                }
                to = times[at];
            }
            partsMs[p].push_back(std::chrono::duration<double, std::milli>(to - from).count());
            from = to;
        }
    }
    return true;
}

void PrintWholeUpdate(const char* name, const std::vector<Part>& parts,
                      const std::vector<std::vector<double>>& partsMs,
                      const std::vector<double>& wholeMs) {
    std::printf("%s, %zu runs: median %.0f ms from the click until the interface unlocks\n", name,
                wholeMs.size(), kvxbench::Median(wholeMs));
    for (std::size_t p = 0; p < parts.size(); ++p)
        std::printf("  %-64s %8.1f ms\n", parts[p].name, kvxbench::Median(partsMs[p]));
}

void Digest() {
    const QByteArray bytes = kvxtest::MakeFirmwarePayload(4 * 1024 * 1024, 3);
    std::vector<double> ours;
    for (int i = 0; i < 20; ++i) {
        kvx::TSHA1Digest digest{};
        const auto start = Clock::now();
        kvx::SHA1OfBuffer(bytes.constData(), quint32(bytes.size()), digest);
        ours.push_back(MicrosSince(start) / 1000);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("payload.bin"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return;
    file.close();
    std::vector<double> tool;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        QProcess process;
        process.start(QStringLiteral("sha1sum"), {path});
        if (!process.waitForFinished() || process.exitCode() != 0)
            return;
        tool.push_back(MicrosSince(start) / 1000);
    }
    const double ratio = kvxbench::Median(ours) / kvxbench::Median(tool);
    std::printf(
        "SHA1OfBuffer 4 MiB: median %.2f ms; sha1sum of the same file: median %.2f ms; "
        "ratio %.2f (goal: at most %.1f): %s\n",
        kvxbench::Median(ours), kvxbench::Median(tool), ratio, kGoalDigestRatio,
        kvxbench::Verdict(ratio <= kGoalDigestRatio));
}

}  // namespace

int main(int argc, char* argv[]) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);

    kvxtest::FirmwareFileRecipe recipe;
    recipe.size = 0x78000;
    const auto loaded =
        kvx::FirmwareImage::Check(kvxtest::MakeFirmwareFile(recipe), {7, 0x0102, {}});
    if (!loaded.image) {
        std::fprintf(stderr, "the bench image does not load\n");
        return 1;
    }
    const kvx::FirmwareImage& image = *loaded.image;

    kvxemu::Emulator emu;
    // The updater goes on to restart the unit after the transfer; the unit declines, so that it
    // stays on the same port for the next round.
    emu.AddFault(kvxemu::Fault::Fail({"Busy"}).ForWord("rst").Always());
    PathFigures serialFlash;
    PathFigures bootLoader;
    PathFigures realisticSerialFlash;
    PathFigures realisticBootLoader;
    const int fewer = std::max(2, rounds / 5);
    kvxbench::LoadSpan loadSpan;
    kvxbench::RunBesideWindow([&](TMainForm& form) {
        RunPath(form, emu, image, true, rounds, true, serialFlash);
        RunPath(form, emu, image, false, rounds, true, bootLoader);
        kvxbench::AnswerAsARealUnit(emu);
        RunPath(form, emu, image, true, fewer, true, realisticSerialFlash);
        RunPath(form, emu, image, false, fewer, true, realisticBootLoader);
    });
    for (const PathFigures* f :
         {&serialFlash, &bootLoader, &realisticSerialFlash, &realisticBootLoader}) {
        if (f->failures > 0 || f->toolMs.empty()) {
            std::fprintf(stderr, "transfer rounds failed: %d\n", f->failures);
            return 1;
        }
    }

    // The whole update; the unit of the serial-flash path runs its firmware, the boot-loader
    // path's is brought into its boot loader first, as a user finds it.
    const std::vector<Part> serialFlashParts = {
        {"opening checks (\"nop\")", "sfer "},
        {"staging erase (\"sfer\")", "sfwr "},
        {"transfer (the payload's \"sfwr\")", "sfwr a=0 "},
        {"commit (the header's \"sfwr\")", "rst"},
        {"restart waits: away, found again, identified; the update's 1000 ms pause", ""},
    };
    const std::vector<Part> bootLoaderParts = {
        {"opening checks (\"nop\")", "rst m=boot"},
        {"restart waits: into the boot loader, found again, identified", "fwupd op=init"},
        {"transfer (\"fwupd op=init\", the header and payload \"dnld\")", "fwupd op=done"},
        {"commit (\"fwupd op=done\", then the update's 1000 ms pause)", "rst"},
        {"restart waits: into the firmware, found again, identified; the 1000 ms pause", ""},
    };
    std::vector<std::vector<double>> serialFlashWhole;
    std::vector<std::vector<double>> bootLoaderWhole;
    std::vector<double> serialFlashWholeMs;
    std::vector<double> bootLoaderWholeMs;
    if (!WholeUpdate(recipe, true, serialFlashParts, fewer, serialFlashWhole, serialFlashWholeMs) ||
        !WholeUpdate(recipe, false, bootLoaderParts, fewer, bootLoaderWhole, bootLoaderWholeMs))
        return 1;
    loadSpan.End();

    std::printf(
        "largest application image (491520 bytes), %d rounds of each kind per path, window "
        "shown; %s\n",
        rounds, loadSpan.Text().c_str());
    PrintPath("serial flash:", serialFlash, TransferLines(image, true).size());
    PrintPath("boot loader:", bootLoader, TransferLines(image, false).size());
    kvxbench::PrintRealistic("serial-flash transfer", TransferLines(image, true).size(),
                             kvxbench::Median(realisticSerialFlash.toolMs),
                             kvxbench::Median(realisticSerialFlash.rawMs),
                             kvxbench::Median(realisticSerialFlash.hopMs));
    kvxbench::PrintRealistic("boot-loader transfer", TransferLines(image, false).size(),
                             kvxbench::Median(realisticBootLoader.toolMs),
                             kvxbench::Median(realisticBootLoader.rawMs),
                             kvxbench::Median(realisticBootLoader.hopMs));
    std::printf(
        "the whole update as the user waits (a unit that answers at once and is away %lld ms "
        "per restart; no goal: the restart waits are the unit's and the update's own pauses)\n",
        static_cast<long long>(
            emu.WithUnit([](const kvxemu::UnitModel& u) { return u.restartAway; }).count()));
    PrintWholeUpdate("serial flash", serialFlashParts, serialFlashWhole, serialFlashWholeMs);
    PrintWholeUpdate("boot loader", bootLoaderParts, bootLoaderWhole, bootLoaderWholeMs);
    Digest();
    return 0;
}
