// The window style, the highlight colour and the settings dialog of the main window.
#include <QApplication>
#include <QTextCharFormat>
#include <QTextEdit>

#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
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
    // The pane lies on the button face and its ordinary text takes the style's window-text
    // colour from the palette; a colour written into the text would stay when the style
    // changes (black on dark grey). Only the accent and error lines carry their own colour.
    const QPalette style = QApplication::palette(reUpdateLog);
    QPalette pane = reUpdateLog->palette();
    pane.setColor(QPalette::Base, style.color(QPalette::Button));
    pane.setColor(QPalette::Text, style.color(QPalette::WindowText));
    reUpdateLog->setPalette(pane);
    QTextCharFormat plain = reUpdateLog->currentCharFormat();
    plain.clearForeground();
    reUpdateLog->setCurrentCharFormat(plain);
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
