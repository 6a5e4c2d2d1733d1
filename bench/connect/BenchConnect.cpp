// Connect to identified: ActionConnect until the unit is identified and the interface unlocked,
// against an emulated unit that answers at once, 50 times. Prints the median and spread of the
// whole time, and of the tool's own time: the whole less the pauses the connection makes on
// purpose (10 ms after opening the command port, 200 ms before the first identification
// command, 10 ms before the interface unlocks).
// Usage: bench_connect [runs]   (default 50)
#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "support/UnitRig.h"

namespace {

constexpr double kDeliberatePausesMs = 10 + 200 + 10;

double Percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

}  // namespace

int main(int argc, char* argv[]) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    kvxbench::BenchEnvironment environment;
    QApplication app(argc, argv);
    kvxtest::UnitRig rig;
    rig.Plug(0);
    auto form = rig.MakeForm();
    form->show();

    std::vector<double> totals;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer clock;
        clock.start();
        form->ActionConnectExecute();
        if (!kvxtest::WaitIdentified(*form)) {
            std::fprintf(stderr, "run %d: the unit was not identified\n", run + 1);
            return 1;
        }
        totals.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        form->ActionDisconnectExecute();
        kvxtest::WaitSettled(*form);
    }
    std::vector<double> own;
    for (const double total : totals)
        own.push_back(total - kDeliberatePausesMs);
    std::printf("connect to identified, %d runs\n", runs);
    std::printf("  whole time:  median %.1f ms, 10th %.1f, 90th %.1f, longest %.1f\n",
                Percentile(totals, 0.5), Percentile(totals, 0.1), Percentile(totals, 0.9),
                Percentile(totals, 1.0));
    std::printf("  tool's own:  median %.1f ms (goal: under 50), 90th %.1f\n", Percentile(own, 0.5),
                Percentile(own, 0.9));
    return 0;
}
