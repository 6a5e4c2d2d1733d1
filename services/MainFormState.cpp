// State polling: one poll on a worker, the long-lived polling worker, the one-shot request and
// what starts and stops them.
#include <QCheckBox>
#include <QSpinBox>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/MainForm.h"
#include "services/StateLog.h"
#include "services/StatePoll.h"

Q_LOGGING_CATEGORY(lcState, "kvx.state")

namespace {

// Below this the polling worker ends instead of polling: a box value of 0 switches it off.
constexpr int kMinStateInterval = 10;

}  // namespace

void TMainForm::DoStateRequest() {
    try {
        std::optional<kvx::TStateRecords> records = kvx::PollState(*this);
        if (!records) {
            if (!FConnected)
                StopStateRequest();
            return;
        }
        Synchronize([&] {
            // The unit went away during the poll: its empty answers are not its state, and the
            // page of a closed connection keeps its empty look.
            if (!FConnected)
                return;
            FState.FRecords = std::move(*records);
            FState.FLogModeTmp = FState.FRecords.LogMode.value_or(FLogMode);
            ShowState();
        });
    } catch (...) {
        qCDebug(lcState) << "A state poll ended by an error";
    }
}

void TMainForm::StartStateRequest(int Interval) {
    if (!FConnected || FUILocked || FState.FStateRequest || FDevState != kvx::TSTATE_FIRM)
        return;
    FState.FStateReqInterval = Interval;
    if (!chkStateRequest->isChecked())
        return;
    quint64 generation = 0;
    {
        std::lock_guard poll(FState.FPollLock);
        FState.FStateRequest = true;
        generation = ++FState.FPollGeneration;
    }
    FStateReqEvent.Set();
    try {
        StartWorker([this, generation] { StatePollingWorker(generation); });
    } catch (...) {
        qCDebug(lcState) << "The polling worker could not be started";
        FState.FStateRequest = false;
    }
}

void TMainForm::StatePollingWorker(quint64 generation) {
    // A stop followed at once by a start may leave this worker running beside a newer one: it
    // ends then, and passes on a wake-up it may have taken from the newer one.
    const auto current = [&] { return FState.FPollGeneration == generation; };
    const auto on = [&] { return FState.FStateRequest && current(); };
    while (on() && FState.FStateReqInterval >= kMinStateInterval) {
        FStateReqEvent.WaitFor(FState.FStateReqInterval);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!on())
            break;
        std::lock_guard comm(FCommLock);
        FTermLogSuspend = true;
        DoStateRequest();
        FTermLogSuspend = false;
    }
    std::lock_guard poll(FState.FPollLock);
    if (current())
        FState.FStateRequest = false;
    else
        FStateReqEvent.Set();
}

void TMainForm::StopStateRequest() {
    if (FState.FStateRequest.exchange(false))
        FStateReqEvent.Set();
}

void TMainForm::btnStateRequestClick() {
    StartDeviceOperation(
        {.needsFirmware = true, .keepLocked = false, .echoTerminal = false, .run = [this] {
             DoStateRequest();
         }});
}

void TMainForm::FirstStateRequest() {
    if (!FConnected || !FStateTabActive || FState.FStateRequest)
        return;
    if (chkStateRequest->isChecked())
        StartStateRequest(FState.edtStateRequestTime->value() * 1000);
    else
        btnStateRequestClick();
}

void TMainForm::tsStateShow() {
    FStateTabActive = true;
    if (FState.FStateRequest)
        return;
    if (chkStateRequest->isChecked())
        StartStateRequest(FState.edtStateRequestTime->value() * 1000);
    else
        btnStateRequestClick();
}

void TMainForm::tsStateHide() {
    FStateTabActive = false;
    StopStateRequest();
}

void TMainForm::chkStateRequestClick() {
    if (chkStateRequest->isChecked())
        StartStateRequest(FState.edtStateRequestTime->value() * 1000);
    else
        StopStateRequest();
}

void TMainForm::edtStateRequestTimeChange() {
    FState.FStateReqInterval = FState.edtStateRequestTime->value() * 1000;
}
