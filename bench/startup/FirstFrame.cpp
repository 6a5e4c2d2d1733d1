/*
 * Waits for the window's first Paint event through an event filter, then, once that paint has been
 * handled, prints "painted" and quits the application.
 */
#include "bench/startup/FirstFrame.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace kvxbench {

namespace {

class FirstPaintWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            // Set before scheduling, so later paints queue no second print and quit.
            seen_ = true;
            // Runs after the paint event has been handled and the frame flushed.
            QTimer::singleShot(0, [] {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        // False lets every event reach the window unchanged.
        return false;
    }

private:
    bool seen_ = false;
};

}  // namespace

void ReportFirstFrame(QWidget& window) {
    // Parented to the window, the watcher is deleted with it.
    window.installEventFilter(new FirstPaintWatcher(&window));
}

}  // namespace kvxbench
