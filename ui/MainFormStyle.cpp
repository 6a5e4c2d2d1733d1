// The window style, the highlight colour and the settings dialog of the main window.
#include <QApplication>
#include <QTextEdit>

#include "app/MainForm.h"
#include "ui/SettingsDialog.h"
#include "ui/Styles.h"

namespace {

const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);

}  // namespace

void TMainForm::UpdateStyleColours() {
    FBlueColor = kBlue;
    if (!kvx::IsStyleActive())
        return;
    // Blue is unreadable on the dark ground.
    if (kvx::ActiveStyleName() == QLatin1String(kvx::kDarkStyleName))
        FBlueColor = kLime;
    reUpdateLog->setTextColor(QApplication::palette(reUpdateLog).color(QPalette::Text));
}

void TMainForm::StyleStart() {
    FBlueColor = kBlue;
    if (!kvx::IsStyleActive())
        return;
    kvx::StartStyleName = kvx::ActiveStyleName();
    if (FSettings.DarkTheme)
        kvx::TrySetStyle(QLatin1String(kvx::kDarkStyleName), this);
    UpdateStyleColours();
}

void TMainForm::ActionSettingsExecute() {
    if (FUILocked)
        return;
    if (ShowSettingsDialog(this, FSettings))
        ApplyLanguage();
    UpdateStyleColours();
    cbOrientationChange();
}
