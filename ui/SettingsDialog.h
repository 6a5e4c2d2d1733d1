#pragma once

#include <QDialog>
#include <vector>

#include "ui/LanguageList.h"
#include "ui/Settings.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QCheckBox;

// The settings dialog: interface language (previewed in the dialog's own texts while it is
// open), the dark style (applied at once) and the reset of the configuration on connecting
// another unit. The controls carry their objectName for tests.
class TfrmSettingsDlg : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kClientSize{415, 257};
    static constexpr QSize kFlagSize{57, 47};

    explicit TfrmSettingsDlg(QWidget* owner);

    // Fills the list with the built-in Russian and every language file, selects Language (Russian
    // when it has no file) and starts the preview with it.
    void PoppulateLanguageList(const QString& Language);
    // The flag of FSettings.Language: russia for the built-in texts, else by the exact name;
    // no flag for a language that has none.
    void UpdateFlag();
    // The dialog's own texts in the current language.
    void ApplyTexts();

    // Control events.
    void cbLanguageChange();
    void CheckBox1Click();
    void chkDarkThemeClick();

    // Index into the flag list of the picture shown, -1 for none.
    int FlagIndex() const { return FFlagIndex; }

    std::vector<kvx::LanguageEntry> FLanguages;  // name = display name, in list order
    kvx::TSettings FSettings;                    // the dialog's working copy

    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* SVGIconImage1 = nullptr;
    QComboBox* cbLanguage = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* chkDarkTheme = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOK = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    int FFlagIndex = -1;
};

namespace kvx {

// The pictures of the flag list, 48 × 32 each, by index: 0 russia, 1 usa, 2 kazakhstan,
// 3 belarus, 4 kyrgyzstan, 5 ossetia, 6 moldova, 7 tajikistan. Resource paths ":/flags/<name>.svg".
inline constexpr const char* kFlagNames[] = {"russia",     "usa",     "kazakhstan", "belarus",
                                             "kyrgyzstan", "ossetia", "moldova",    "tajikistan"};

}  // namespace kvx

// Runs the dialog over owner, dimmed by an overlay. True when closed with OK; settings then
// holds the new values. Whatever the result, the loaded language is made to match
// settings.Language again, so a cancelled preview leaves no trace; the style stays as the dark
// box left it.
bool ShowSettingsDialog(QWidget* owner, kvx::TSettings& settings);
