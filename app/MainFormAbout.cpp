/*
 * Shows the about box over the main window when the About action fires.
 */
#include "app/MainForm.h"
#include "ui/AboutBox.h"

void TMainForm::ActionAboutExecute() {
    ShowAboutBox(this);
}
