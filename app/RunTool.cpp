/*
 * Runs the main window from start-up to the end of the event loop.
 */
#include "app/RunTool.h"

#include <QApplication>

#include "app/MainForm.h"
#include "storage/FileSizeSignal.h"
#include "text/LangText.h"
#include "ui/HandOverOrder.h"

namespace kvx {

int RunTool(const std::function<void(TMainForm&)>& beforeShow) {
    IgnoreFileSizeSignal();
    QApplication::setApplicationName(QStringLiteral("KVX7"));
    if (auto* app = QCoreApplication::instance())
        InstallHandOverOrder(*app);
    int result = 0;
    {
        // The window is destroyed at the end of this scope, before the language is unloaded.
        TMainForm MainForm;
        MainForm.FormCreate();
        if (beforeShow)
            beforeShow(MainForm);
        MainForm.show();
        result = QApplication::exec();
    }
    UnloadLanguage();
    return result;
}

}  // namespace kvx
