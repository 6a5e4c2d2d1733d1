#include <QCheckBox>
#include <QComboBox>

#include "app/BuildInfo.h"
#include "app/LanguageLists.h"
#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "ui/Language.h"

using kvx::GetLangText;
using kvx::ListOrder;

namespace {

// The four lists of texts rebuilt in the current language, their selections kept. The lists
// belong to the editor's pages; they are found by name so that this step serves whichever of
// them the window holds.
void ApplyLanguageLists(QWidget& window) {
    const auto list = [&window](const char* name) {
        return window.findChild<QComboBox*>(QLatin1String(name));
    };
    if (QComboBox* box = list("cbMSDFormatVersion")) {
        const auto applyRule = [&window, box] {
            if (auto* other = window.findChild<QCheckBox*>(QStringLiteral("chkEnergyOther")))
                other->setEnabled(box->currentIndex() != 1);
        };
        try {
            kvx::RebuildList(*box, kvx::MSDFormatVersionItems(), ListOrder::AsGiven);
        } catch (...) {
            applyRule();
            throw;
        }
        applyRule();
    }
    if (QComboBox* box = list("cbVehicleType"))
        kvx::RebuildList(*box, kvx::VehicleTypeItems(), ListOrder::AsGiven);
    if (QComboBox* box = list("cbVehicleColor"))
        kvx::RebuildList(*box, kvx::VehicleColorItems(), ListOrder::Sorted);
    if (QComboBox* box = list("cbGNSSDatum"))
        kvx::RebuildList(*box, kvx::GNSSDatumItems(), ListOrder::AsGiven);
}

}  // namespace

void TMainForm::ApplyLanguage() {
    kvx::ApplyTexts(FTexts);
    ApplyLanguageLists(*this);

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
