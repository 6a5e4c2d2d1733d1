// Device benchmarks run their commands as a device operation does: on a worker thread, while the
// UI thread runs the main window's event loop and its receive handler.
#pragma once

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>
#include <cstdio>
#include <string>
#include <thread>

#include "app/MainForm.h"

namespace kvxbench {

// The window unlocks this long after a device operation on purpose (its deferred unlock); the
// window's own time of an operation leaves it out.
inline constexpr double kDeliberateUnlockMs = TMainForm::kDeferredUnlockMs;

// From a worker: the window's command port opened on `path` for as long as this lives, as the
// window opens it (on its UI thread).
class ToolPort {
public:
    ToolPort(TMainForm& form, const std::string& path) : form_(form) {
        QMetaObject::invokeMethod(
            &form_, [&] { open_ = form_.OpenComPort1(QString::fromStdString(path)); },
            Qt::BlockingQueuedConnection);
    }
    ~ToolPort() {
        QMetaObject::invokeMethod(
            &form_, [this] { form_.CloseComPort1(); }, Qt::BlockingQueuedConnection);
    }
    ToolPort(const ToolPort&) = delete;
    ToolPort& operator=(const ToolPort&) = delete;

    bool Open() const { return open_; }

private:
    TMainForm& form_;
    bool open_ = false;
};

// Runs the event loop for `ms` milliseconds. (Not QApplication::exec: its quit closes every
// window, and with the window its ports.)
inline void RunFor(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Creates the main window and shows it, runs body(form) on a worker while the event loop runs,
// and returns once body has ended and the window is gone. The terminal echo is off, as in every
// device operation but the terminal's.
template <class Body>
void RunBesideWindow(Body body) {
    TMainForm form;
    form.FormCreate();
    form.FTermLogSuspend = true;
    form.show();
    RunFor(200);  // the window lays itself out and paints before anything is timed
    std::thread worker([&] {
        body(form);
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    QApplication::exec();
    worker.join();
}

// Runs the window's event loop, sleeping between events as the program does, until the interface
// unlocks. The unlock enables the Restart action of a connected unit, which ends the wait at that
// very event; a slow look at the lock covers the rest without waking the loop all the time.
// False after ten seconds.
inline bool WaitUnlocked(const TMainForm& form) {
    QEventLoop loop;
    const QMetaObject::Connection unlocked =
        QObject::connect(form.ActionRestart, &QAction::enabledChanged, &loop, [&](bool enabled) {
            if (enabled)
                loop.quit();
        });
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (!form.FUILocked)
            loop.quit();
    });
    QTimer::singleShot(10000, &loop, [&] { loop.exit(1); });
    check.start(100);
    const bool ok = loop.exec() == 0;
    QObject::disconnect(unlocked);
    return ok && !form.FUILocked;
}

// Runs `start`, an action of the window that starts a device operation, then waits as
// WaitUnlocked does. The action refuses without locking the interface (the interface locked
// already, no unit connected, the unit not running its firmware); that is no run to time, and
// this says so on stderr. False then, or when the interface did not unlock.
template <class Start>
bool RunUntilUnlocked(TMainForm& form, Start start) {
    const bool wasLocked = form.FUILocked;
    start();
    if (wasLocked || !form.FUILocked) {
        std::fprintf(stderr, "the window refused the operation: it did not lock the interface\n");
        return false;
    }
    return WaitUnlocked(form);
}

}  // namespace kvxbench
