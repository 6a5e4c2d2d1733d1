// The program settings files of the main window.
#include "app/MainForm.h"

void TMainForm::LoadProgramSettings() {}

void TMainForm::SaveProgramSettings() {}
