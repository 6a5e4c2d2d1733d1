// The interface lock, the enable rule and the progress panel.
#include <QAction>
#include <QCheckBox>
#include <QProgressBar>
#include <QPushButton>

#include "app/EnableRule.h"
#include "app/MainForm.h"
#include "app/ProgressGauge.h"
#include "app/StatusPanels.h"
#include "services/ServiceLogPane.h"

namespace {

// Arming the timer starts the safety unlock; an unlock request waits only this long.
constexpr int kSafetyUnlockMs = 5000;

template <class Control>
void SetEnabled(Control* control, bool enabled) {
    if (control != nullptr)
        control->setEnabled(enabled);
}

}  // namespace

void TMainForm::ApplyEnableRule() {
    const kvx::TEnableState e =
        kvx::ComputeEnableState({FConnected, FDevState, FThereAreErrorCodes,
                                 FFirmware.FFWData.size(), FFirmware.FFWBase, FUILocked});
    ActionRestart->setEnabled(e.restart);
    ActionRead->setEnabled(e.read);
    ActionWrite->setEnabled(e.write);
    ActionFormat->setEnabled(e.format);
    ActionReadStatus->setEnabled(e.readStatus);
    ActionReadTroubleCodes->setEnabled(e.readTroubleCodes);
    ActionClearTroubleCodes->setEnabled(e.clearTroubleCodes);
    ActionOpenFirmware->setEnabled(e.openFirmware);
    ActionUpdateFirmware->setEnabled(e.updateFirmware);
    SetEnabled(cbUpdateMethodOTA, e.updateMethodOTA);
    SetEnabled(btnTermSend, e.termSend);
    SetEnabled(btnCommonRefresh, e.commonRefresh);
    SetEnabled(btnModemInfoRequest, e.modemInfoRequest);
    SetEnabled(btnStateRequest, e.stateRequest);
    SetEnabled(chkStateRequest, e.stateRequest);
}

void TMainForm::LockUI(bool lock) {
    if (lock) {
        // A long operation unlocks at its own end. A lock taken while it runs (its unit is lost
        // and found again as it restarts) must not start a safety unlock under it.
        if (!FUIKeepLocked)
            SetWindowTimer(kTimerUnlock, kSafetyUnlockMs);
        FUILocked = true;
        // Handlers reached from now on see the lock and do nothing. The screen shows the
        // change as soon as this thread returns to its event loop, which it does right after
        // starting the operation's worker.
        ApplyEnableRule();
        StatusBar1->setPanelText(4, QString());
        return;
    }
    // A connection holds the lock until its identification ends, which asks for the unlock
    // itself. An operation of this thread that ends meanwhile (a file dialog that was open when
    // the unit came back) leaves the unlock to it: unlocked now, the controls would show the
    // unit's state from before it was identified, and stay so.
    if (FConnecting)
        return;

    FReconnecting = false;
    // What the operation left for the next frame is on the screen before the interface unlocks.
    FProgressGauge->Finish();
    reUpdateLog->FlushLines();
    pnlProgress->hide();
    FUIKeepLocked = false;
    FUILocked = false;
    ApplyEnableRule();
    // The close asked for during the operation, once the code that unlocked has returned.
    if (FCloseRequested)
        QMetaObject::invokeMethod(
            this, [this] { close(); }, Qt::QueuedConnection);
}

void TMainForm::UnLockUI() {
    if (FUILocked && !FUIKeepLocked)
        SetWindowTimer(kTimerUnlock, kDeferredUnlockMs);
}

void TMainForm::StopUnLockUITimer() {
    KillWindowTimer(kTimerUnlock);
}

void TMainForm::SetupProgressBar(int MaxValue) {
    Synchronize([&] { WMProgress(1, MaxValue); });
}

void TMainForm::SetProgress(int Progress) {
    FProgressGauge->Leave(Progress);
}

void TMainForm::ShowLatestProgress() {
    // A hand-over may come while the window is still being built.
    if (FProgressGauge != nullptr)
        FProgressGauge->ShowLatest();
}
