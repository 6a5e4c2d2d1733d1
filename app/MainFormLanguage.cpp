
#include "app/BuildInfo.h"
#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "text/LangText.h"

using kvx::GetLangText;

void TMainForm::ApplyLanguage() {
    // The standard buttons and the file dialogs speak the interface language too.
    FQtTexts.Follow(kvx::LanguageInForce());
    kvx::ApplyTexts(FTexts);
    // The lists: the editor's keep their selected index (their item texts change in place), the
    // colour list is sorted again in the new language and keeps the chosen colour.
    ApplyEditorLanguage();
    FVehicleDb.RebuildColorList();

    const QString caption =
        QStringLiteral("%1, %2: %3")
            .arg(GetLangText(QStringLiteral("AppTitle"), QString::fromUtf8(kvx::kAppTitle)),
                 GetLangText(QStringLiteral("Version"), QStringLiteral("Версия")),
                 kvx::VersionText());
    setWindowTitle(caption);
    StatusBar1->setPanelText(
        4, QStringLiteral("%1  (%2: %3)")
               .arg(caption, GetLangText(QStringLiteral("Compiled"), QStringLiteral("Дата сборки")),
                    kvx::BuildDateText()));
    update();
}
