#pragma once

#include <functional>

class TMainForm;

namespace kvx {

// The program's life inside QApplication: ignores SIGXFSZ (see FileSizeSignal.h), creates the
// main window, runs its start-up, shows it and runs the event loop until it closes; then the
// language service lets go of its file.
// beforeShow, when given, sees the window after start-up and before it is shown.
int RunTool(const std::function<void(TMainForm&)>& beforeShow = {});

}  // namespace kvx
