/*
 * Builds the settings dialog and runs it as a live preview on a working copy of the settings.
 * ShowSettingsDialog copies the settings in, fills the language list and sets both check boxes,
 * whose toggled handlers write back into FSettings. Picking a language loads it into the language
 * service at once and redraws the dialog's texts and flag; the dark box switches the style at
 * once. Only OK copies FSettings back, and afterwards the loaded language is made to match the
 * caller's settings again.
 */
#include "ui/SettingsDialog.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "storage/Folders.h"
#include "ui/GrayForm.h"
#include "ui/Language.h"
#include "ui/MessageDialog.h"
#include "ui/Styles.h"
#include "ui/WrapCheckBox.h"

using kvx::GetLangText;

namespace {

// Compared exactly in UpdateFlag, and without letter case in the language checks.
const QString kRussian = QStringLiteral("Russian");

// Languages with a flag of their own, by exact name; the built-in Russian is index 0.
struct LanguageFlag {
    const char* language;
    int flag;
};
// The numbers index kFlagNames; a name must match exactly, so "english" gets no flag.
constexpr LanguageFlag kLanguageFlags[] = {
    {"English", 1}, {"Kazakhstan", 2}, {"Belarus", 3}, {"Kyrgyzstan", 4}};

}  // namespace

TfrmSettingsDlg::TfrmSettingsDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("frmSettingsDlg"));
    // The help button is removed; the fixed size keeps the layout from resizing the dialog.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setFixedSize(kClientSize);

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    GroupBox2 = new QGroupBox(GroupBox1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    SVGIconImage1 = new QLabel(GroupBox2);
    SVGIconImage1->setObjectName(QStringLiteral("SVGIconImage1"));
    // The picture is drawn at this same size in UpdateFlag.
    SVGIconImage1->setFixedSize(kFlagSize);
    SVGIconImage1->setAlignment(Qt::AlignCenter);
    cbLanguage = new QComboBox(GroupBox2);
    cbLanguage->setObjectName(QStringLiteral("cbLanguage"));
    cbLanguage->setEditable(false);
    cbLanguage->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* languageLayout = new QHBoxLayout(GroupBox2);
    languageLayout->addWidget(SVGIconImage1);
    languageLayout->addSpacing(4);
    languageLayout->addWidget(cbLanguage, 1, Qt::AlignVCenter);

    GroupBox3 = new QGroupBox(GroupBox1);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    CheckBox1 = new kvx::WrapCheckBox(GroupBox3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    chkDarkTheme = new QCheckBox(GroupBox3);
    chkDarkTheme->setObjectName(QStringLiteral("chkDarkTheme"));
    auto* optionsLayout = new QVBoxLayout(GroupBox3);
    optionsLayout->addWidget(CheckBox1);
    optionsLayout->addWidget(chkDarkTheme);

    auto* groupsLayout = new QVBoxLayout(GroupBox1);
    groupsLayout->addWidget(GroupBox2);
    groupsLayout->addWidget(GroupBox3);
    groupsLayout->addStretch(1);

    btnCancel = new QPushButton(this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnOK = new QPushButton(this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // As the default button, OK is pressed by Enter.
    btnOK->setDefault(true);
    for (QPushButton* button : {btnCancel, btnOK})
        button->setMinimumWidth(90);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addWidget(btnOK);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(GroupBox1, 1);
    layout->addLayout(buttons);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Only a choice of the user changes the language; filling the list does not.
    connect(cbLanguage, &QComboBox::activated, this, &TfrmSettingsDlg::cbLanguageChange);
    // Like a check box's click event, these also run when the box is set from code.
    connect(CheckBox1, &QCheckBox::toggled, this, &TfrmSettingsDlg::CheckBox1Click);
    connect(chkDarkTheme, &QCheckBox::toggled, this, &TfrmSettingsDlg::chkDarkThemeClick);
}

void TfrmSettingsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous())
        kvx::PlaceOverOwner(this);
}

// Signals stay blocked while the list is refilled and selected. The language is matched without
// letter case, and no match keeps index 0, the built-in Russian that ListLanguages puts first.
// Example: "english" selects the entry of English.lng.
void TfrmSettingsDlg::PoppulateLanguageList(const QString& Language) {
    FLanguages = kvx::ListLanguages(kvx::ProgramFolder() + QStringLiteral("/Language"));
    int selected = 0;
    {
        const QSignalBlocker quiet(cbLanguage);
        cbLanguage->clear();
        for (const kvx::LanguageEntry& entry : FLanguages)
            cbLanguage->addItem(entry.displayName);
        for (int i = 0; i < static_cast<int>(FLanguages.size()); ++i) {
            if (FLanguages[static_cast<size_t>(i)].name.compare(Language, Qt::CaseInsensitive) ==
                0) {
                selected = i;
                break;
            }
        }
        cbLanguage->setCurrentIndex(selected);
    }
    // Starts the preview outside the blocker. FLanguages is never empty, because ListLanguages
    // always includes Russian.
    kvx::LoadLanguage(FLanguages[static_cast<size_t>(selected)].name);
    UpdateFlag();
    ApplyTexts();
}

void TfrmSettingsDlg::UpdateFlag() {
    int index = -1;
    // Index 0 when no file is loaded or the setting names Russian. Otherwise the matching entry
    // decides, e.g. "Belarus" gives 3, that is "belarus". Without a match the index stays -1 and
    // the picture is cleared.
    if (!kvx::LanguageFileLoaded() || FSettings.Language == kRussian) {
        index = 0;
    } else {
        for (const LanguageFlag& entry : kLanguageFlags) {
            if (FSettings.Language == QLatin1String(entry.language))
                index = entry.flag;
        }
    }
    FFlagIndex = index;
    if (index < 0) {
        SVGIconImage1->clear();
        return;
    }
    const QIcon flag(QStringLiteral(":/flags/%1.svg")
                         .arg(QLatin1String(kvx::kFlagNames[static_cast<size_t>(index)])));
    // Drawn as large as the picture allows, keeping the flag's proportions.
    SVGIconImage1->setPixmap(flag.pixmap(kFlagSize, devicePixelRatio()));
}

// Each text is looked up by its key, with the built-in text passed as fallback where one is given.
void TfrmSettingsDlg::ApplyTexts() {
    setWindowTitle(GetLangText(QStringLiteral("Settings"), QStringLiteral("Настройки")));
    GroupBox2->setTitle(
        GetLangText(QStringLiteral("InterfaceLanguage"), QStringLiteral("Язык интерфейса:")));
    CheckBox1->setText(GetLangText(
        QStringLiteral("ResetConfigOnConnect"),
        QStringLiteral(
            "Сбрасывать настройки в значения по умолчанию при подсоединении устройства.")));
    chkDarkTheme->setText(GetLangText(QStringLiteral("DarkTheme"), QStringLiteral("Тёмная тема.")));
    btnOK->setText(GetLangText(QStringLiteral("OK")));
    btnCancel->setText(GetLangText(QStringLiteral("Cancel"), QStringLiteral("Отмена")));
    // A wrapping text may need another height in the new language.
    CheckBox1->updateGeometry();
}

void TfrmSettingsDlg::cbLanguageChange() {
    const int index = cbLanguage->currentIndex();
    // Guards against an empty or stale selection.
    if (index < 0 || index >= static_cast<int>(FLanguages.size()))
        return;
    const QString name = FLanguages[static_cast<size_t>(index)].name;
    // Choosing the language already loaded, in any letter case, neither reloads it nor changes
    // FSettings.
    if (name.compare(kvx::CurrentLanguage(), Qt::CaseInsensitive) == 0)
        return;
    if (kvx::LoadLanguage(name)) {
        FSettings.Language = name;
    } else {
        // The file has gone or broken since the list was made: back to the built-in texts.
        {
            // Blocked so that resetting the selection does not come back into this handler.
            const QSignalBlocker quiet(cbLanguage);
            cbLanguage->setCurrentIndex(0);
        }
        kvx::SetBuiltInRussian();
        FSettings.Language = kRussian;
    }
    UpdateFlag();
    ApplyTexts();
}

void TfrmSettingsDlg::CheckBox1Click() {
    // Also runs when ShowSettingsDialog sets the box, which keeps FSettings in step with it.
    FSettings.DefaultOnConnect = CheckBox1->isChecked();
}

void TfrmSettingsDlg::chkDarkThemeClick() {
    // Without an active style the dark option stays off in the working copy and the style is not
    // touched.
    if (!kvx::IsStyleActive()) {
        FSettings.DarkTheme = false;
        return;
    }
    const bool dark = chkDarkTheme->isChecked();
    // This stops the initial setChecked from re-applying a style. Example: DarkTheme true, the box
    // turns from unchecked to checked, and dark equals FSettings.DarkTheme.
    if (dark == FSettings.DarkTheme)
        return;
    FSettings.DarkTheme = dark;
    // Turning dark off returns to StartStyleName, the style recorded at start.
    kvx::TrySetStyle(dark ? QLatin1String(kvx::kDarkStyleName) : kvx::StartStyleName, this);
}

bool ShowSettingsDialog(QWidget* owner, kvx::TSettings& settings) {
    TfrmSettingsDlg dialog(owner);
    // Declared after the dialog, so the overlay starts fading out before the dialog is freed.
    TGrayFormGuard overlay(owner);
    // Copied before filling the list, so UpdateFlag sees the caller's language.
    dialog.FSettings = settings;
    dialog.PoppulateLanguageList(dialog.FSettings.Language);
    // Set after the list is filled; the toggled handlers then find values that already match.
    dialog.CheckBox1->setChecked(dialog.FSettings.DefaultOnConnect);
    dialog.chkDarkTheme->setChecked(dialog.FSettings.DarkTheme);

    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted)
        settings = dialog.FSettings;
    // After Cancel this brings back the language in force before the preview; after OK it loads
    // the chosen one when the preview could not.
    if (settings.Language.compare(kvx::CurrentLanguage(), Qt::CaseInsensitive) != 0)
        kvx::LoadLanguage(settings.Language);
    // The result reports only OK or Cancel; the caller checks settings for the new values.
    return accepted;
}
