// The configuration editor of the main window.
#include "app/MainForm.h"

void TMainForm::ResetControlsToDefaults() {}

void TMainForm::LoadDefaultConfig() {}

void TMainForm::ConfigToControls() {}

void TMainForm::cbOrientationChange() {}

void TMainForm::ApplyGnssSearchModeRule() {}
