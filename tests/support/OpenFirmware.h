// Opens a firmware image file in the window as a person does, through the file dialog.
#pragma once

#include <QString>

#include "app/MainForm.h"

namespace kvxtest {

inline void OpenFirmware(TMainForm& form, const QString& path) {
    form.OpenDialog1.Responder = [path](kvx::TFileDialog& d) {
        d.FileName = path;
        return true;
    };
    form.ActionOpenFirmwareExecute();
}

}  // namespace kvxtest
