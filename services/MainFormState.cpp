// State polling of the main window.
#include "app/MainForm.h"

void TMainForm::StopStateRequest() {}
