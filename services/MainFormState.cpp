// State polling and the state page of the main window.
#include "app/MainForm.h"

void TMainForm::StopStateRequest() {}

void TMainForm::DoStateRequest() {}

void TMainForm::FirstStateRequest() {}

void TMainForm::ClearStatePage() {}

void TMainForm::ShowLogMode() {}
