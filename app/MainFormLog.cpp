// The log view of the main window.
#include "app/MainForm.h"

void TMainForm::InstallLogViewHook() {}
