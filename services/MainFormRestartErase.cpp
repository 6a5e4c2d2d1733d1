// Restart of the unit and the erase of its serial-flash data area, with the common page's
// group that holds the erase button.
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QToolButton>

#include "app/MainForm.h"
#include "app/UnlockForWait.h"
#include "services/FlashErase.h"
#include "services/Restart.h"
#include "text/LangText.h"
#include "ui/ActionWidgets.h"
#include "ui/GrayForm.h"
#include "ui/GroupBox.h"

using kvx::GetLangText;
using kvx::TextRole;

namespace {

// How long a restarted unit may take to be found and identified again.
constexpr int kRestartWaitMs = 20000;

// Tells the user how an erase ended; UI thread.
void ReportErase(TMainForm& form, kvx::EraseOutcome outcome) {
    // Failures go both to the log and to an error box, while the other two outcomes only show an
    // information box.
    const auto failed = [&form](const QString& message) {
        form.LogError(message);
        form.MsgError(message);
    };
    // Each of the four outcomes has its own case, so an erase always ends in exactly one message.
    switch (outcome) {
        case kvx::EraseOutcome::NoCapacity:
            failed(GetLangText(QStringLiteral("CannotGetFlashSize"),
                               QStringLiteral("Не удалось получить размер флеш памяти!")));
            break;
        case kvx::EraseOutcome::NoDataArea:
            // Said, so that a confirmed erase never ends in silence.
            form.MsgInformation(GetLangText(
                QStringLiteral("NoFlashDataArea"),
                QStringLiteral(
                    "На флеш памяти устройства нет области данных для форматирования!")));
            break;
        case kvx::EraseOutcome::Failed:
            failed(GetLangText(QStringLiteral("CannotFormatFlash"),
                               QStringLiteral("Не удалось завершить форматирование флеш памяти!")));
            break;
        case kvx::EraseOutcome::Done:
            form.MsgInformation(
                GetLangText(QStringLiteral("FormatFlashDone"),
                            QStringLiteral("Форматирование флеш памяти выполнено!")));
            break;
    }
}

}  // namespace

void TMainForm::BuildBlackBoxGroup(QWidget* parent) {
    FBlackBox.gboxBlackBox = new kvx::GroupBox(parent);
    FBlackBox.gboxBlackBox->setObjectName(QStringLiteral("gboxBlackBox"));
    FBlackBox.btnFormat = new kvx::ActionButton(FBlackBox.gboxBlackBox, "btnFormat", ActionFormat);
    FBlackBox.btnFormat->setIconSize(QSize(24, 24));
    auto* layout = new QHBoxLayout(FBlackBox.gboxBlackBox);
    layout->addWidget(FBlackBox.btnFormat);
    layout->addStretch(1);
    // The group's caption is registered with its key and fallback text, like the other groups'
    // texts.
    FTexts.push_back(
        {FBlackBox.gboxBlackBox, TextRole::Caption, "TabCommonGBoxBlackBox", "Внутренняя память"});
}

void TMainForm::ActionRestartExecute() {
    StartDeviceOperation(
        {.keepLocked = true,
         .run =
             [this] {
                 // Reset before the restart so that only a reconnection after it can set the
                 // event; a stale set would end the wait at once.
                 FConnectEvent.Reset();
                 const kvx::RestartOutcome outcome = kvx::RestartUnit(*this, [this] {
                     // The returning unit's identification only tries the lock.
                     bool back = false;
                     {
                         // FCommLock is released for the wait, so the returning unit's
                         // identification can take it, and it is taken back when unlocked goes out
                         // of scope.
                         const kvx::TUnlockForWait unlocked(FCommLock);
                         back = FConnectEvent.WaitFor(kRestartWaitMs);
                     }
                     // A set event is not enough: the unit must also still be connected when the
                     // wait of up to 20000 ms ends.
                     return back && FConnected;
                 });
                 // Outcomes other than these two write no log line here.
                 if (outcome == kvx::RestartOutcome::Restarted)
                     Log(GetLangText(QStringLiteral("DeviceRestarted"),
                                     QStringLiteral("Устройство перезапущено")));
                 else if (outcome == kvx::RestartOutcome::NotBack)
                     Log(GetLangText(QStringLiteral("RestartDeviceFailed"),
                                     QStringLiteral("Не удалось перезапустить устройство")));
             },
         .action = ActionRestart});
}

void TMainForm::ActionFormatExecute() {
    // No erase is offered without a connected unit or while the UI is locked.
    if (!FConnected || FUILocked)
        return;
    bool confirmed = false;
    {
        // The guard lives only while the question is asked, and it is gone before the erase
        // starts.
        const TGrayFormGuard overlay(this);
        confirmed = MsgConfirmation(
            GetLangText(QStringLiteral("FormatFlashConfirm"),
                        QStringLiteral("Вы хотите выполнить форматирование флэш памяти?\r\n"
                                       "Учтите! Все данные будут потеряны!")));
    }
    if (!confirmed)
        return;
    StartDeviceOperation({.run =
                              [this] {
                                  // Runs on the worker; the callbacks call SetupProgressBar and
                                  // SetProgress directly from it, as the update's reporter does
                                  // for the gauge.
                                  const kvx::EraseOutcome outcome = kvx::EraseDataArea(
                                      *this,
                                      {.started = [this] { SetupProgressBar(100); },
                                       .moved = [this](int percent) { SetProgress(percent); }});
                                  // The outcome is captured by value and shown on the UI thread,
                                  // which ReportErase requires.
                                  Synchronize([this, outcome] { ReportErase(*this, outcome); });
                              },
                          .action = ActionFormat});
}
