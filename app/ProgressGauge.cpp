#include "app/ProgressGauge.h"

#include <QProgressBar>
#include <QTimerEvent>

namespace kvx {

ProgressGauge::ProgressGauge(QProgressBar& gauge, QObject* parent)
    : QObject(parent), FGauge(gauge) {}

void ProgressGauge::Start(int maximum) {
    FLatest = 0;
    FGauge.setMinimum(0);
    FGauge.setValue(0);
    FGauge.setMaximum(maximum);
    FFrames.start(kFrameMs, this);
}

void ProgressGauge::Leave(int position) {
    FLatest = position;
}

void ProgressGauge::Finish() {
    if (!FFrames.isActive())
        return;
    FFrames.stop();
    Show();
}

void ProgressGauge::ShowLatest() {
    if (FFrames.isActive())
        Show();
}

void ProgressGauge::Show() {
    const int latest = FLatest;
    if (latest == FGauge.value())
        return;
    // The bar would repaint itself at once; an update lets it paint with the rest of the window.
    FGauge.setUpdatesEnabled(false);
    FGauge.setValue(latest);
    FGauge.setUpdatesEnabled(true);
}

void ProgressGauge::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FFrames.timerId())
        Show();
    else
        QObject::timerEvent(event);
}

}  // namespace kvx
