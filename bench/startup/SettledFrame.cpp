#include "bench/startup/SettledFrame.h"

#include <time.h>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace kvxbench {

namespace {

// No paint for this long counts as settled; the figures are taken at the last paint, so the
// wait itself is not in them.
constexpr int kQuietMs = 300;

long long Now(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

class SettleWatcher : public QObject {
public:
    explicit SettleWatcher(QWidget& window) : QObject(&window), window_(window) {
        quiet_.setSingleShot(true);
        quiet_.setInterval(kQuietMs);
        connect(&quiet_, &QTimer::timeout, this, [this] {
            std::printf("painted %lld %lld %lld\n", first_, last_, lastCpu_);
            std::fflush(stdout);
            QCoreApplication::quit();
        });
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::Paint && widget != nullptr && widget->window() == &window_) {
            // Runs once this paint has been handled.
            QTimer::singleShot(0, this, [this] {
                last_ = Now(CLOCK_MONOTONIC);
                lastCpu_ = Now(CLOCK_PROCESS_CPUTIME_ID);
                if (first_ == 0)
                    first_ = last_;
                quiet_.start();
            });
        }
        return false;
    }

private:
    QWidget& window_;
    QTimer quiet_;
    long long first_ = 0;
    long long last_ = 0;
    long long lastCpu_ = 0;
};

}  // namespace

void ReportSettledFrame(QWidget& window) {
    new SettleWatcher(window);
}

}  // namespace kvxbench
