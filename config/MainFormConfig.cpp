// The configuration editor of the main window.
#include "app/MainForm.h"

void TMainForm::ResetControlsToDefaults() {}

bool TMainForm::ConfigToControls(const kvx::TConfigData&) {
    return true;
}

bool TMainForm::ControlsToConfig(kvx::TConfigData&) {
    return true;
}

void TMainForm::cbOrientationChange() {}

void TMainForm::ApplyGnssSearchModeRule() {}
