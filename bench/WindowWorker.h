// Device benchmarks run their commands as a device operation does: on a worker thread, while the
// UI thread runs the main window's event loop and its receive handler.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <thread>

#include "app/MainForm.h"

namespace kvxbench {

// Creates the main window, runs body(form) on a worker while the event loop runs, and returns
// once body has ended and the window is gone. The terminal echo is off, as in every device
// operation but the terminal's.
template <class Body>
void RunBesideWindow(Body body) {
    TMainForm form;
    form.FormCreate();
    form.FTermLogSuspend = true;
    std::thread worker([&] {
        body(form);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
}

// Runs the window's event loop, sleeping between events as the program does, until the interface
// unlocks; looked at every millisecond. False after ten seconds.
inline bool WaitUnlocked(const TMainForm& form) {
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!form.FUILocked)
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    check.start(1);
    return loop.exec() == 0;
}

}  // namespace kvxbench
