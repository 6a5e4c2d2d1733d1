// The window timers: each has a fixed id and reaches WMTimer on the UI thread when it expires.
#include <QTimerEvent>

#include "app/MainForm.h"
#include "app/StatusPanels.h"

void TMainForm::SetWindowTimer(int id, int periodMs) {
    if (!IsUiThread()) {
        // Timers belong to the UI thread; from a worker the request only changes when the
        // expiry arrives.
        kvx::PostToThread(this, [this, id, periodMs] { SetWindowTimer(id, periodMs); });
        return;
    }
    KillWindowTimer(id);
    FWindowTimers[id] = {startTimer(periodMs, Qt::PreciseTimer), periodMs};
}

void TMainForm::KillWindowTimer(int id) {
    if (!IsUiThread()) {
        kvx::PostToThread(this, [this, id] { KillWindowTimer(id); });
        return;
    }
    const auto it = FWindowTimers.find(id);
    if (it == FWindowTimers.end())
        return;
    killTimer(it->second.first);
    FWindowTimers.erase(it);
}

int TMainForm::WindowTimerPeriod(int id) const {
    const auto it = FWindowTimers.find(id);
    return it == FWindowTimers.end() ? 0 : it->second.second;
}

void TMainForm::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FLogFlushTimer.timerId()) {
        FlushLogLines();
        return;
    }
    for (const auto& [id, timer] : FWindowTimers) {
        if (timer.first == event->timerId()) {
            WMTimer(id);
            return;
        }
    }
    QMainWindow::timerEvent(event);
}

void TMainForm::WMTimer(int id) {
    switch (id) {
        case kTimerUnlock:
            KillWindowTimer(kTimerUnlock);
            // A long operation unlocks at its own end (a connection's identification too, which
            // the unlock itself waits for).
            if (!FUIKeepLocked)
                LockUI(false);
            break;
        case kTimerReconnect:
            ReconnectTry();
            break;
        case kTimerFirstState:
            KillWindowTimer(kTimerFirstState);
            FirstStateRequest();
            break;
        case kTimerClock:
            if (FConnected)
                StatusBar1->setPanelText(5, kvx::FormatConnectionClock(FConnectDateTime.secsTo(
                                                QDateTime::currentDateTime())));
            break;
        default:
            break;
    }
}
