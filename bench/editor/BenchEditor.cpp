// The editor's show and take-back of a whole record: ConfigToControls followed by
// ControlsToConfig, each run alternating between two records so that every control really
// changes, the window shown. Prints the median and spread of each half and of the pair. Goals:
// showing under 5 ms and taking back under 5 ms (medians), so that a read or a file load never
// stalls the window.
// Usage: bench_editor [runs]   (default 1000)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "config/ConfigValues.h"
#include "config/ParamTable.h"

namespace {

using kvxbench::Percentile;

constexpr double kGoalMs = 5;

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("  %-30s median %.3f ms, 10th %.3f, 90th %.3f, 99th %.3f, longest %.3f\n", what,
                Percentile(ms, 50), Percentile(ms, 10), Percentile(ms, 90), Percentile(ms, 99),
                Percentile(ms, 100));
}

void PrintAgainstGoal(const char* what, const std::vector<double>& ms) {
    Print(what, ms);
    const double median = Percentile(ms, 50);
    std::printf("    goal: under %.0f ms: %s\n", kGoalMs, kvxbench::Verdict(median < kGoalMs));
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);
    TMainForm form;
    form.FormCreate();
    form.show();
    QApplication::processEvents();

    kvx::TConfigData records[2];
    for (kvx::TConfigData& c : records) {
        kvx::SetDefaultConfig(c);
        kvx::StrToVin(c.vehicle_vin, u"XTA21099012345678");
        c.vehicle_type = 3;
        c.gnss_search_mode = 0;  // 19 shows as "Default", which comes back as 0
    }
    records[1].unit_mount_position = 17;
    records[1].asi15_treshold = 32300;
    records[1].gnss_search_mode = 0x9D;
    records[1].vehicle_propulsion_storage_type = 0x55;
    kvx::StrToCharArray(records[1].server_address, u"192.0.2.77:9000");
    kvx::StrToCharArray(records[1].ecall_number, u"+79990001122");

    kvxbench::LoadSpan loadSpan;
    std::vector<double> pair, show, take;
    kvx::TConfigData back;
    for (int run = 0; run < runs; ++run) {
        const kvx::TConfigData& record = records[run % 2];
        QElapsedTimer clock;
        clock.start();
        if (!form.ConfigToControls(record)) {
            std::fprintf(stderr, "run %d: the record did not show\n", run + 1);
            return 1;
        }
        const double shown = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        back = record;
        if (!form.ControlsToConfig(back) || !(back == record)) {
            std::fprintf(stderr, "run %d: the record did not come back whole\n", run + 1);
            return 1;
        }
        const double whole = static_cast<double>(clock.nsecsElapsed()) / 1e6;
        pair.push_back(whole);
        show.push_back(shown);
        take.push_back(whole - shown);
        QApplication::processEvents();
    }
    loadSpan.End();
    std::printf(
        "editor: ConfigToControls and ControlsToConfig of a full record, window shown, %d runs; "
        "%s\n",
        runs, loadSpan.Text().c_str());
    PrintAgainstGoal("show (ConfigToControls):", show);
    PrintAgainstGoal("take back (ControlsToConfig):", take);
    Print("both:", pair);
    return 0;
}
