// ApplyLanguage on the full, shown window: the language alternates between English and Russian
// and each ApplyLanguage is timed; prints "applylanguage <median ms> <p90 ms> <runs>".
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/MainForm.h"
#include "storage/Folders.h"
#include "ui/Language.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100;
    // The language files of the build, as the program finds them beside itself.
    QDir languages(QStringLiteral(KVX_LANGUAGE_DIR));
    languages.cdUp();
    kvx::SetProgramFolder(languages.path());

    TMainForm form;
    form.FormCreate();
    form.show();
    if (!QTest::qWaitForWindowExposed(&form))
        return 1;

    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (!kvx::LoadLanguage(i % 2 == 0 ? QStringLiteral("English")
                                          : QStringLiteral("Russian")) &&
            i % 2 == 0)
            return 2;
        QElapsedTimer timer;
        timer.start();
        form.ApplyLanguage();
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        QApplication::processEvents();  // the repaint it asked for, outside the timing
    }
    std::sort(times.begin(), times.end());
    const auto at = [&](double q) { return times[static_cast<size_t>(q * (times.size() - 1))]; };
    std::printf("applylanguage %.2f %.2f %d\n", at(0.5), at(0.9), runs);
    return 0;
}
