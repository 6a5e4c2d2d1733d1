/*
 * Drives frames from one QBasicTimer. Request and Follow start it, each tick runs every registered
 * show routine, and the timer keeps running only while there are followers or a request came
 * during the frame.
 */
#include "ui/FrameClock.h"

#include <QTimerEvent>
#include <algorithm>

namespace kvx {

FrameClock::FrameClock(QObject* parent) : QObject(parent) {}

void FrameClock::Add(QObject& client, std::function<void()> show) {
    FClients.push_back({&client, std::move(show)});
    connect(&client, &QObject::destroyed, this, [this](QObject* gone) {
        std::erase_if(FClients, [gone](const TClient& c) { return c.client == gone; });
    });
}

void FrameClock::Request() {
    FWanted = true;
    if (FTimer.isActive())
        return;
    // With no frame yet, since counts as a whole frame and the wait is 0; 10 ms after the last
    // frame the wait is 16 - 10 = 6 ms.
    const qint64 since = FSinceFrame.isValid() ? FSinceFrame.elapsed() : kFrameMs;
    Start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)));
}

void FrameClock::Follow() {
    ++FFollowers;
    Request();
}

void FrameClock::Unfollow() {
    FFollowers = std::max(0, FFollowers - 1);
}

void FrameClock::Start(int intervalMs) {
    // Restarting a running timer with the same interval would push its tick back, so a steady
    // stream of requests could delay the frame indefinitely.
    if (FTimer.isActive() && FInterval == intervalMs)
        return;
    FInterval = intervalMs;
    FTimer.start(intervalMs, this);
}

void FrameClock::Frame() {
    FSinceFrame.start();
    ++FFrames;
    FWanted = false;
    // A client's routine may add lines (and so ask for a frame) while the frames are walked.
    const std::vector<TClient> clients = FClients;
    for (const TClient& c : clients)
        c.show();
    if (FFollowers > 0 || FWanted) {
        Start(kFrameMs);
    } else {
        FTimer.stop();
    }
}

void FrameClock::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FTimer.timerId()) {
        Frame();
        return;
    }
    QObject::timerEvent(event);
}

}  // namespace kvx
