// The progress panel's gauge as a device operation moves it. A worker leaves the latest position
// and goes on at once; the gauge takes it at most once per frame. A long run of small steps thus
// costs the operation neither a wait for the UI thread nor a repaint per step.
#pragma once

#include <QBasicTimer>
#include <QObject>
#include <atomic>

class QProgressBar;

namespace kvx {

class ProgressGauge : public QObject {
public:
    static constexpr int kFrameMs = 16;

    ProgressGauge(QProgressBar& gauge, QObject* parent);

    // UI thread: the range 0..maximum, at 0; the gauge follows the positions left from now on.
    void Start(int maximum);
    // Any thread, after Start: the latest position, shown with the next frame.
    void Leave(int position);
    // UI thread: shows the latest position now, while the gauge follows positions.
    void ShowLatest();
    // UI thread: shows the latest position now and stops following; nothing when the gauge
    // follows nothing.
    void Finish();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Show();

    QProgressBar& FGauge;
    std::atomic<int> FLatest{0};
    QBasicTimer FFrames;
};

}  // namespace kvx
