#include "app/RunTool.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/MainForm.h"
#include "ui/Language.h"

namespace kvx {

int RunTool(const std::function<void(TMainForm&)>& beforeShow) {
    QApplication::setApplicationName(QStringLiteral("KVX7"));
    // The standard buttons of message boxes and file dialogs speak the desktop's language, as
    // the system's own dialogs do.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale::system(), QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);
    int result = 0;
    {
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
