// Connection, disconnection and device notifications of the main window.
#include "app/MainForm.h"

void TMainForm::Disconnect() {}

void TMainForm::RegisterDevNotify() {}

void TMainForm::UnregisterDevNotify() {}

void TMainForm::CloseComPort2() {}
