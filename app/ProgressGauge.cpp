#include "app/ProgressGauge.h"

#include <QProgressBar>

#include "ui/FrameClock.h"

namespace kvx {

ProgressGauge::ProgressGauge(QProgressBar& gauge, FrameClock& frames, QObject* parent)
    : QObject(parent), FGauge(gauge), FFrames(frames) {
    FFrames.Add(*this, [this] { ShowLatest(); });
}

void ProgressGauge::Start(int maximum) {
    FLatest = 0;
    FGauge.setMinimum(0);
    FGauge.setValue(0);
    FGauge.setMaximum(maximum);
    if (!FFollowing) {
        FFollowing = true;
        FFrames.Follow();
    }
}

void ProgressGauge::Leave(int position) {
    FLatest = position;
}

void ProgressGauge::Finish() {
    if (!FFollowing)
        return;
    FFollowing = false;
    FFrames.Unfollow();
    Show();
}

void ProgressGauge::ShowLatest() {
    if (FFollowing)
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

}  // namespace kvx
