// The window style and the highlight colour of the service log pane.
#include <QApplication>
#include <QStyle>
#include <QTextEdit>

#include "app/MainForm.h"

void TMainForm::StyleStart() {
    FBlueColor = QColor(0, 0, 255);
    if (QApplication::style() == nullptr)
        return;
    kvx::StartStyleName = QApplication::style()->name();
    reUpdateLog->setTextColor(palette().color(QPalette::WindowText));
}
