// The progress panel's gauge as a device operation moves it. A worker leaves the latest position
// and goes on at once; the gauge takes it with the window's frames (kvx::FrameClock). A long run
// of small steps thus costs the operation neither a wait for the UI thread nor a repaint per step.
#pragma once

#include <QObject>
#include <atomic>

class QProgressBar;

namespace kvx {

class FrameClock;

class ProgressGauge : public QObject {
public:
    ProgressGauge(QProgressBar& gauge, FrameClock& frames, QObject* parent);

    // UI thread: the range 0..maximum, at 0; the gauge follows the positions left from now on.
    void Start(int maximum);
    // Any thread, after Start: the latest position, shown with the next frame.
    void Leave(int position);
    // UI thread: shows the latest position now, while the gauge follows positions.
    void ShowLatest();
    // UI thread: shows the latest position now and stops following; nothing when the gauge
    // follows nothing.
    void Finish();

private:
    void Show();

    QProgressBar& FGauge;
    FrameClock& FFrames;
    std::atomic<int> FLatest{0};
    bool FFollowing = false;
};

}  // namespace kvx
