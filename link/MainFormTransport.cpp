// The command transport of the main window.
#include "app/MainForm.h"

void TMainForm::CloseComPort1() {}
