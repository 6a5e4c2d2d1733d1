// The vehicle database at 100,000 rows (or the count given):
//   write:  rows written through the vehicle write (its checks, a connection per write, count
//           by VIN, insert, each write synced to disk). The table has no index, so each write
//           scans it to count the VIN, and all 100,000 writes one by one take about half an
//           hour; by default the file is filled in one transaction up to the last 200 rows, and
//           those go through the vehicle write, which gives the time of one write at 100,000
//           rows. --all-writes writes every row through it;
//   list:   the viewer listing a range that holds every row (database read and list filled);
//   csv, xlsx: the listed rows exported as the viewer exports them.
// Prints each phase's time and the process's peak resident memory after it.
// Usage: bench_vehicledb [rows] [--all-writes]
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "SampleVehicles.h"
#include "bench/BenchSupport.h"
#include "storage/Folders.h"
#include "vehicledb/CsvExport.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/SheetTextWidth.h"
#include "vehicledb/VehicleWrite.h"
#include "vehicledb/ViewDataBase.h"
#include "vehicledb/XlsxExport.h"

namespace {

// Answers yes to every question and shows nothing.
class SilentUi : public kvx::VehicleWriteUi {
public:
    void Error(const QString& text) override {
        std::fprintf(stderr, "error: %s\n", text.toUtf8().constData());
    }
    bool AskContinue(const QString&) override { return true; }
    bool Confirm(const QString&) override { return true; }
    void Information(const QString&) override {}
};

double PeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void Report(const char* phase, double seconds, const char* goal) {
    std::printf("%-6s %9.3f s   peak RSS %7.1f MB   %s\n", phase, seconds, PeakMegabytes(), goal);
    std::fflush(stdout);
}

// A phase with a goal: under `goalSeconds`.
void Report(const char* phase, double seconds, double goalSeconds) {
    std::printf("%-6s %9.3f s   peak RSS %7.1f MB   (goal < %.0f s) %s\n", phase, seconds,
                PeakMegabytes(), goalSeconds, kvxbench::Verdict(seconds < goalSeconds));
    std::fflush(stdout);
}

double Millis(std::vector<qint64>& nanos, double share) {
    std::sort(nanos.begin(), nanos.end());
    return double(nanos[size_t(double(nanos.size() - 1) * share)]) / 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);
    kvxbench::LoadSpan loadSpan;
    int count = 100000;
    bool allWrites = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--all-writes") == 0)
            allWrites = true;
        else
            count = std::max(1, std::atoi(argv[i]));
    }
    QTemporaryDir folder;
    kvx::SetProgramFolder(folder.path());
    const QString path = kvx::DatabaseFilePath();

    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    std::printf("%d rows, database %s\n", count, path.toUtf8().constData());

    {
        // The sample rows are freed before the viewer's phases, whose memory is the tool's own.
        const auto samples = kvxtest::SampleVehicles(count, newest, 5);
        const size_t written = allWrites ? samples.size() : std::min<size_t>(200, samples.size());
        const size_t filled = samples.size() - written;
        // The oldest rows first, as they were written.
        const std::vector<kvx::VehicleRecord> fill(samples.rbegin(),
                                                   samples.rbegin() + qsizetype(filled));
        if (filled > 0) {
            QElapsedTimer timer;
            timer.start();
            kvxtest::WriteSampleDatabase(path, fill);
            Report("fill", double(timer.nsecsElapsed()) / 1e9, "(one transaction, not timed goal)");
        }
        SilentUi ui;
        std::vector<qint64> nanos;
        nanos.reserve(written);
        QElapsedTimer total;
        total.start();
        for (size_t i = written; i-- > 0;) {
            const kvx::VehicleRecord& s = samples[i];
            kvx::VehicleInputs in{s.vin,  1,       14,      s.type,  {},
                                  s.imei, s.iccid, s.brand, s.model, s.color};
            in.fuel[i % kvx::kFuelTypeCount] = true;
            QElapsedTimer one;
            one.start();
            const auto result = kvx::WriteVehicleRecord(
                in, path, ui, QDateTime::fromString(s.date, QLatin1String(kvx::kDateTextFormat)));
            nanos.push_back(one.nsecsElapsed());
            if (result != kvx::VehicleWriteResult::Written) {
                std::fprintf(stderr, "a vehicle write failed\n");
                return 1;
            }
        }
        std::printf("%zu writes through the vehicle write:\n", written);
        Report("write", double(total.nsecsElapsed()) / 1e9, "(no goal)");
        std::printf("       one write: median %.2f ms, 95th %.2f ms, longest %.2f ms\n",
                    Millis(nanos, 0.5), Millis(nanos, 0.95), Millis(nanos, 1.0));
        std::printf("       file size %.1f MB\n", double(QFileInfo(path).size()) / 1048576.0);
    }

    kvx::ViewerDateRange range{newest.addSecs(-qint64(count) * 5 - 60), newest.addSecs(60)};
    TViewDataBase viewer(nullptr, range);
    viewer.ApplyLanguage();
    {
        QElapsedTimer timer;
        timer.start();
        viewer.btnViewDataClick();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (viewer.ListView1->topLevelItemCount() != count) {
            std::fprintf(stderr, "the viewer listed %d rows of %d\n",
                         viewer.ListView1->topLevelItemCount(), count);
            return 1;
        }
        Report("list", seconds, 1.0);
    }
    {
        QElapsedTimer timer;
        timer.start();
        const QString error =
            kvx::ExportCsv(folder.filePath(QStringLiteral("out.csv")), viewer.ListedRows());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!error.isEmpty()) {
            std::fprintf(stderr, "the CSV export failed: %s\n", error.toUtf8().constData());
            return 1;
        }
        Report("csv", seconds, 3.0);
    }
    {
        QElapsedTimer timer;
        timer.start();
        const kvx::ListRows rows = viewer.ListedRows();
        kvx::ListRow captions;
        for (int c = 0; c < kvx::kListColumnCount; ++c)
            captions[size_t(c)] = viewer.ListView1->headerItem()->text(c);
        const QString error =
            kvx::ExportXlsx(folder.filePath(QStringLiteral("out.xlsx")),
                            {QStringLiteral("Лист1"), captions, &rows}, kvx::SheetTextWidth());
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        if (!error.isEmpty()) {
            std::fprintf(stderr, "the XLSX export failed: %s\n", error.toUtf8().constData());
            return 1;
        }
        Report("xlsx", seconds, 3.0);
    }
    const double peak = PeakMegabytes();
    loadSpan.End();
    std::printf("peak resident memory %.1f MB (goal < 300 MB) %s; %s\n", peak,
                kvxbench::Verdict(peak < 300), loadSpan.Text().c_str());
    return 0;
}
