// The window's frame. What a device operation changes faster than anyone can see (the progress
// gauge's position, lines of the service log pane) reaches the screen at most once per frame, and
// all of it in the same frame, so that one repaint shows the gauge beside the lines it belongs to.
#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <vector>

namespace kvx {

class FrameClock : public QObject {
public:
    static constexpr int kFrameMs = 16;

    explicit FrameClock(QObject* parent = nullptr);

    // UI thread: `show` runs at every frame from now on, until `client` is destroyed. It shows
    // whatever its client has waiting, and nothing when nothing waits.
    void Add(QObject& client, std::function<void()> show);

    // UI thread: something waits for the next frame. That frame comes one frame after the last
    // one, or at the next turn of the event loop after a quiet spell.
    void Request();
    // UI thread: frames come one after another until as many Unfollow calls: for changes that
    // another thread leaves without telling this one (it would have to wait for it).
    void Follow();
    void Unfollow();

    // Frames so far.
    int Frames() const { return FFrames; }
    // Whether a frame is coming: none does until the next Request or Follow once this is false.
    bool FrameDue() const { return FTimer.isActive(); }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void Frame();
    void Start(int intervalMs);

    struct TClient {
        QObject* client;
        std::function<void()> show;
    };
    std::vector<TClient> FClients;
    QBasicTimer FTimer;
    int FInterval = -1;  // of FTimer while it runs
    QElapsedTimer FSinceFrame;
    int FFollowers = 0;
    bool FWanted = false;  // a frame was asked for since the last one
    int FFrames = 0;
};

}  // namespace kvx
