// The diagnostics group of the common page and its three operations: reading and clearing the
// unit's stored trouble codes and reading its status. Results go to the service log pane.
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
#include "services/TroubleCodeCommands.h"
#include "ui/ActionWidgets.h"
#include "ui/GroupBox.h"
#include "ui/WhenShown.h"

using kvx::TextRole;

namespace {

QToolButton* ActionButton(QWidget* parent, const char* name, QAction* action) {
    auto* button = new kvx::ActionButton(parent, name, action);
    button->setIconSize(QSize(24, 24));
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return button;
}

void AddLine(TMainForm& form, const kvx::TPaneLine& line) {
    form.reUpdateLog->AddLine(line, form.FBlueColor);
}

// What the unit holds, as the window remembers and shows it.
void ShowErrorCodesStored(TMainForm& form, bool stored) {
    form.FThereAreErrorCodes = stored;
    form.gboxErrCodesWarn->setVisible(stored);
}

// The operations' workers: commands on the worker, every change of the window in a hand-over to
// the UI thread that the worker waits for.

void ReadStatusWork(TMainForm& form) {
    const auto entries = kvx::ReadDeviceStatus(form);
    if (!entries)
        return;
    form.Synchronize([&] {
        form.reUpdateLog->ClearLines();
        for (const kvx::TPaneLine& line : kvx::StatusLines(*entries))
            AddLine(form, line);
        form.reUpdateLog->ScrollToEnd();
    });
}

void ReadTroubleCodesWork(TMainForm& form) {
    form.Synchronize([&] { form.reUpdateLog->ClearLines(); });
    form.SetupProgressBar(kvx::kTroubleCodeAreaSize);
    const auto shown = [&](int n, const kvx::TDTCRecord& record) {
        // Records come faster than frames: the pane and the gauge take them once a frame.
        form.SynchronizeInFrame([&] {
            if (n == 1) {
                AddLine(form, kvx::DTCHeadingLine());
                ShowErrorCodesStored(form, true);
            }
            AddLine(form, kvx::DTCRecordLine(n, record));
            form.reUpdateLog->ScrollToEnd();
            form.SetProgress((n - 1) * kvx::kTroubleCodeRecordSize);
        });
    };
    const kvx::TDTCReadResult result = kvx::ReadTroubleCodes(form, shown);
    if (result.outcome == kvx::TDTCReadResult::Failed) {
        form.Synchronize([&] {
            form.reUpdateLog->ClearLines();
            AddLine(form, kvx::DTCReadFailedLine(result.failedRecord));
        });
    } else if (result.outcome == kvx::TDTCReadResult::Empty) {
        form.Synchronize([&] {
            AddLine(form, kvx::DTCEmptyLine());
            ShowErrorCodesStored(form, false);
        });
    }
}

void ClearTroubleCodesWork(TMainForm& form) {
    const kvx::TClearOutcome outcome = kvx::ClearTroubleCodes(form);
    form.Synchronize([&] {
        form.reUpdateLog->ClearLines();
        for (const kvx::TPaneLine& line : kvx::ClearDTCLines(outcome))
            AddLine(form, line);
        // Unless the unit confirmed it, the codes count as stored, so that they can be read
        // again to see what the unit holds.
        if (outcome == kvx::TClearOutcome::Cleared)
            ShowErrorCodesStored(form, false);
    });
}

}  // namespace

void TMainForm::BuildDiagnosticGroup(QWidget* parent) {
    kvx::TroubleCodesPart& p = FTroubleCodes;
    p.gboxDiagnostic = new kvx::GroupBox(parent);
    p.gboxDiagnostic->setObjectName(QStringLiteral("gboxDiagnostic"));
    auto* layout = new QVBoxLayout(p.gboxDiagnostic);
    p.btnReadStatus = ActionButton(p.gboxDiagnostic, "btnReadStatus", ActionReadStatus);
    p.Button2 = ActionButton(p.gboxDiagnostic, "Button2", ActionReadTroubleCodes);
    p.Button5 = ActionButton(p.gboxDiagnostic, "Button5", ActionClearTroubleCodes);
    for (QToolButton* button : {p.btnReadStatus, p.Button2, p.Button5})
        layout->addWidget(button);

    gboxErrCodesWarn = new QGroupBox(p.gboxDiagnostic);
    gboxErrCodesWarn->setObjectName(QStringLiteral("gboxErrCodesWarn"));
    QFont bold = gboxErrCodesWarn->font();
    bold.setBold(true);
    gboxErrCodesWarn->setFont(bold);
    auto* warnLayout = new QHBoxLayout(gboxErrCodesWarn);
    p.imgErrCodesWarn = new QLabel(gboxErrCodesWarn);
    p.imgErrCodesWarn->setObjectName(QStringLiteral("imgErrCodesWarn"));
    kvx::SetPixmapWhenShown(*p.imgErrCodesWarn, FIcons.Icon(QStringLiteral("warning")), {32, 32});
    p.lblErrCodesWarn = new QLabel(gboxErrCodesWarn);
    p.lblErrCodesWarn->setObjectName(QStringLiteral("lblErrCodesWarn"));
    p.lblErrCodesWarn->setWordWrap(true);
    warnLayout->addWidget(p.imgErrCodesWarn);
    warnLayout->addWidget(p.lblErrCodesWarn, 1);
    layout->addWidget(gboxErrCodesWarn);
    layout->addStretch(1);
    gboxErrCodesWarn->hide();
    // Nothing in the tool shows the group; its actions and the warning work all the same.
    p.gboxDiagnostic->hide();

    FTexts.insert(FTexts.end(),
                  {
                      {p.gboxDiagnostic, TextRole::Caption, "TabCommonGBoxDiagnostic",
                       "Диагностика устройства"},
                      {gboxErrCodesWarn, TextRole::Caption, "TabCommonGBoxAttention", "Внимание:"},
                      {p.lblErrCodesWarn, TextRole::Caption, "TabCommonErrorRecords",
                       "Имеются записи об ошибках..."},
                  });
    connect(ActionReadStatus, &QAction::triggered, this, &TMainForm::ActionReadStatusExecute);
    connect(ActionReadTroubleCodes, &QAction::triggered, this,
            &TMainForm::ActionReadTroubleCodesExecute);
    connect(ActionClearTroubleCodes, &QAction::triggered, this,
            &TMainForm::ActionClearTroubleCodesExecute);
}

void TMainForm::ActionReadStatusExecute() {
    StartDeviceOperation({.needsFirmware = true,
                          .keepLocked = true,
                          .run = [this] { ReadStatusWork(*this); },
                          .action = ActionReadStatus});
}

void TMainForm::ActionReadTroubleCodesExecute() {
    if (!FThereAreErrorCodes)
        return;
    StartDeviceOperation({.keepLocked = true,
                          .run = [this] { ReadTroubleCodesWork(*this); },
                          .action = ActionReadTroubleCodes});
}

void TMainForm::ActionClearTroubleCodesExecute() {
    if (!FThereAreErrorCodes)
        return;
    StartDeviceOperation({.keepLocked = true,
                          .run = [this] { ClearTroubleCodesWork(*this); },
                          .action = ActionClearTroubleCodes});
}
