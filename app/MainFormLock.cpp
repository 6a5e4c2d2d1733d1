// The interface lock of the main window.
#include "app/MainForm.h"

void TMainForm::LockUI(bool lock) {
    FUILocked = lock;
}
