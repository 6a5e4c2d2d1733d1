// The editor's show and take-back of a whole record: ConfigToControls followed by
// ControlsToConfig, each run alternating between two records so that every control really
// changes. Prints the median and spread of the pair and of each half; the goal for the pair is
// under 5 ms, so that a read or a file load never stalls the window.
// Usage: bench_editor [runs]   (default 1000)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "config/ConfigValues.h"
#include "config/ParamTable.h"

namespace {

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

void Print(const char* what, const std::vector<double>& ms) {
    std::printf("  %-26s median %.3f ms, 10th %.3f, 90th %.3f, 99th %.3f, longest %.3f\n", what,
                Percentile(ms, 0.5), Percentile(ms, 0.1), Percentile(ms, 0.9), Percentile(ms, 0.99),
                Percentile(ms, 1.0));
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
    std::printf("editor: ConfigToControls + ControlsToConfig of a full record, %d runs\n", runs);
    Print("both (goal: under 5 ms):", pair);
    Print("ConfigToControls:", show);
    Print("ControlsToConfig:", take);
    return 0;
}
