// The settings dialog: the language list and its live preview, the flags, the dark box, and
// what OK and Cancel leave behind.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include "WidgetTestSupport.h"
#include "support/AppFolders.h"
#include "ui/GrayForm.h"
#include "ui/Language.h"
#include "ui/SettingsDialog.h"
#include "ui/Styles.h"
#include "ui/WrapCheckBox.h"

namespace {

using Watcher = kvxtest::ModalWatcher<TfrmSettingsDlg>;

// Stored settings most tests start from: the built-in Russian language, the light style and the
// reset box checked. After Cancel, several tests expect the settings to compare equal to these
// again.
const kvx::TSettings kRussianSettings{
    .Language = QStringLiteral("Russian"), .DarkTheme = false, .DefaultOnConnect = true};

// Body of a test English.lng: each key=value line replaces one built-in Russian text in the
// dialog. The English preview test checks the title, the language group, the dark box and Cancel
// against these values.
const char kEnglishTexts[] =
    "Settings=Settings\n"
    "InterfaceLanguage=Interface language:\n"
    "ResetConfigOnConnect=Reset the configuration to defaults when a unit is connected.\n"
    "DarkTheme=Dark theme.\n"
    "Cancel=Cancel\n";

// Each test gets its own application folders, with Language files written under programDir, plus a
// StyleRestore and a main window. Every dialog is created with that window as its parent. The
// members are destroyed in reverse order, so the owner and its children go first.
class SettingsDialogTest : public ::testing::Test {
protected:
    // The owner must really be on screen before a test starts, because the layout, centring and
    // overlay checks measure live geometry. The ASSERT aborts the test if the window never becomes
    // exposed.
    void SetUp() override {
        owner.resize(640, 480);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    }

    // A language file <name>.lng whose section gives displayName, plus more lines.
    QString WriteLanguage(const QString& name, const QString& displayName,
                          const QByteArray& texts = {}) {
        // The file starts with a UTF-8 byte-order mark, then a [name] section and a Language= line
        // holding the text the combo shows. For example, name "English" with display name
        // "English" gives "[English]\nLanguage=English\n" after the mark, followed by texts. It
        // returns the path written, which one test later deletes.
        return folders.programDir.write(QStringLiteral("Language/%1.lng").arg(name),
                                        QByteArray("\xEF\xBB\xBF[") + name.toUtf8() +
                                            "]\nLanguage=" + displayName.toUtf8() + "\n" + texts);
    }
    void WriteEnglish() {
        WriteLanguage(QStringLiteral("English"), QStringLiteral("English"), kEnglishTexts);
    }

    // Picks the entry shown as displayName as a user would, firing the change event.
    static void Choose(TfrmSettingsDlg& dialog, const QString& displayName) {
        // findText gives -1 when no entry has that text. The ASSERT then returns only from this
        // helper, not from the calling test.
        const int index = dialog.cbLanguage->findText(displayName);
        ASSERT_GE(index, 0) << displayName.toStdString();
        // setCurrentIndex alone never emits activated, which Qt raises only for user interaction.
        // So the signal is emitted by hand after selecting, to reach the same handler a real pick
        // would.
        dialog.cbLanguage->setCurrentIndex(index);
        emit dialog.cbLanguage->activated(index);
    }

    // Every entry text in list order, so a whole list can be compared at once.
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }

    // The built-in texts. OK reads "OK" in Russian too, so the button text is the same in every
    // language checked here.
    static void ExpectRussianTexts(const TfrmSettingsDlg& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки"));
        EXPECT_EQ(dialog.GroupBox2->title(), QStringLiteral("Язык интерфейса:"));
        EXPECT_EQ(dialog.CheckBox1->text(),
                  QStringLiteral("Сбрасывать настройки в значения по умолчанию при "
                                 "подсоединении устройства."));
        EXPECT_EQ(dialog.chkDarkTheme->text(), QStringLiteral("Тёмная тема."));
        EXPECT_EQ(dialog.btnOK->text(), QStringLiteral("OK"));
        EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Отмена"));
    }

    kvxtest::AppFolders folders;
    kvxtest::StyleRestore restore;
    QMainWindow owner;
};

// The dialog has a fixed size of 415 by 257. Each named control must be visible and lie wholly
// inside the dialog's rectangle.
TEST_F(SettingsDialogTest, LayoutHoldsEveryControlInItsPlace) {
    TfrmSettingsDlg dialog(&owner);
    dialog.FSettings = kRussianSettings;
    dialog.PoppulateLanguageList(QStringLiteral("Russian"));
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    EXPECT_EQ(dialog.size(), QSize(415, 257));
    for (const char* name : {"GroupBox2", "GroupBox3", "SVGIconImage1", "cbLanguage", "CheckBox1",
                             "chkDarkTheme", "btnCancel", "btnOK"}) {
        SCOPED_TRACE(name);
        auto* widget = dialog.findChild<QWidget*>(QLatin1String(name));
        ASSERT_NE(widget, nullptr);
        EXPECT_TRUE(widget->isVisible());
        // mapTo converts the control's top-left into dialog coordinates. Controls nested in group
        // boxes are therefore checked against the dialog, not against their group.
        const QRect inDialog(widget->mapTo(&dialog, QPoint(0, 0)), widget->size());
        EXPECT_TRUE(dialog.rect().contains(inDialog)) << inDialog.x() << "," << inDialog.y();
    }
    EXPECT_EQ(dialog.SVGIconImage1->size(), QSize(57, 47));
    EXPECT_FALSE(dialog.cbLanguage->isEditable());
    // OK sits right of Cancel on the bottom row, below the groups.
    EXPECT_EQ(dialog.btnOK->y(), dialog.btnCancel->y());
    // x + width - 1 is Cancel's last pixel column, so OK must begin after it. For example, Cancel
    // at x=240 with width 75 ends at 314, and OK must then start at 315 or further right.
    EXPECT_GT(dialog.btnOK->x(), dialog.btnCancel->x() + dialog.btnCancel->width() - 1);
    EXPECT_GE(dialog.btnOK->y(), dialog.GroupBox1->geometry().bottom());
    EXPECT_TRUE(dialog.btnOK->isDefault());
    EXPECT_GE(dialog.GroupBox3->y(), dialog.GroupBox2->geometry().bottom());
    // The long text wraps instead of being cut off.
    auto* reset = qobject_cast<kvx::WrapCheckBox*>(dialog.CheckBox1);
    ASSERT_NE(reset, nullptr);
    // At least the height Qt's height-for-width asks for at the current width, and more than two
    // lines of text. So the Russian reset text must wrap onto a third line rather than being
    // clipped.
    EXPECT_GE(reset->height(), reset->heightForWidth(reset->width()));
    EXPECT_GT(reset->height(), 2 * reset->fontMetrics().height());
    ExpectRussianTexts(dialog);
}

// With no Language folder, only the built-in Russian entry exists. It is selected, it gets flag 0,
// and a picture is shown.
TEST_F(SettingsDialogTest, WithoutALanguageFolderOnlyRussianIsListed) {
    TfrmSettingsDlg dialog(&owner);
    dialog.FSettings = kRussianSettings;
    dialog.PoppulateLanguageList(QStringLiteral("Russian"));
    EXPECT_EQ(Items(dialog.cbLanguage), QStringList({"Русский"}));
    EXPECT_EQ(dialog.cbLanguage->currentIndex(), 0);
    EXPECT_EQ(dialog.FlagIndex(), 0);
    EXPECT_FALSE(dialog.SVGIconImage1->pixmap().isNull());
    ExpectRussianTexts(dialog);
}

// The stored name has no .lng file, so the combo falls back to the Russian entry. Pressing OK must
// still return the stored name unchanged, not rewrite it as "Russian".
TEST_F(SettingsDialogTest, AStoredLanguageWithoutAFileSelectsRussianAndOkKeepsIt) {
    WriteEnglish();
    kvx::TSettings settings = kRussianSettings;
    settings.Language = QStringLiteral("Klingon");

    Watcher watcher([](TfrmSettingsDlg& dialog) {
        EXPECT_EQ(Items(dialog.cbLanguage), QStringList({"Русский", "English"}));
        EXPECT_EQ(dialog.cbLanguage->currentIndex(), 0);
        EXPECT_EQ(dialog.FlagIndex(), 0);
        ExpectRussianTexts(dialog);
        dialog.btnOK->click();
    });
    // ShowSettingsDialog runs the dialog modally and returns true for OK. The checks inside the
    // watcher run while it is open, and seen() confirms they ran at all.
    EXPECT_TRUE(ShowSettingsDialog(&owner, settings));
    ASSERT_TRUE(watcher.seen());
    EXPECT_EQ(settings.Language, QStringLiteral("Klingon"));
    // The loader fails for it and the built-in texts stay.
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(kvx::GetLangText(QStringLiteral("Cancel"), QStringLiteral("Отмена")),
              QStringLiteral("Отмена"));
}

// Picking English loads its file at once, updates FSettings and switches the flag to 1 while the
// dialog is open. Cancel then returns false, leaves the caller's settings equal to the stored ones
// and unloads the previewed file.
TEST_F(SettingsDialogTest, ChoosingEnglishPreviewsItAndCancelRestoresRussian) {
    WriteEnglish();
    kvx::TSettings settings = kRussianSettings;
    Watcher watcher([](TfrmSettingsDlg& dialog) {
        ExpectRussianTexts(dialog);
        Choose(dialog, QStringLiteral("English"));
        EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("English"));
        EXPECT_EQ(dialog.FSettings.Language, QStringLiteral("English"));
        EXPECT_EQ(dialog.FlagIndex(), 1);
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Settings"));
        EXPECT_EQ(dialog.GroupBox2->title(), QStringLiteral("Interface language:"));
        EXPECT_EQ(dialog.chkDarkTheme->text(), QStringLiteral("Dark theme."));
        EXPECT_EQ(dialog.btnCancel->text(), QStringLiteral("Cancel"));
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(ShowSettingsDialog(&owner, settings));
    ASSERT_TRUE(watcher.seen());
    EXPECT_EQ(settings, kRussianSettings);
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(kvx::GetLangText(QStringLiteral("Settings"), QStringLiteral("Настройки")),
              QStringLiteral("Настройки"));
}

// English.lng is already in force before the dialog opens. Choosing the Russian entry during the
// preview, then rejecting (the same path as Escape), must load English again. That is why Cancel's
// text comes back from the file instead of the default passed in.
TEST_F(SettingsDialogTest, CancelBringsBackTheLanguageFileInForceBefore) {
    WriteEnglish();
    ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    kvx::TSettings settings = kRussianSettings;
    settings.Language = QStringLiteral("English");
    Watcher watcher([](TfrmSettingsDlg& dialog) {
        EXPECT_EQ(dialog.cbLanguage->currentText(), QStringLiteral("English"));
        EXPECT_EQ(dialog.FlagIndex(), 1);
        // No Russian.lng: the preview falls back to the built-in texts.
        Choose(dialog, QStringLiteral("Русский"));
        EXPECT_EQ(dialog.FSettings.Language, QStringLiteral("Russian"));
        EXPECT_EQ(dialog.FlagIndex(), 0);
        ExpectRussianTexts(dialog);
        dialog.reject();
    });
    EXPECT_FALSE(ShowSettingsDialog(&owner, settings));
    ASSERT_TRUE(watcher.seen());
    EXPECT_EQ(settings.Language, QStringLiteral("English"));
    EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("English"));
    EXPECT_EQ(kvx::GetLangText(QStringLiteral("Cancel"), QStringLiteral("Отмена")),
              QStringLiteral("Cancel"));
}

// OK keeps the previewed language loaded and writes its name into the caller's settings.
TEST_F(SettingsDialogTest, OkReturnsTheChosenLanguage) {
    WriteEnglish();
    kvx::TSettings settings = kRussianSettings;
    Watcher watcher([](TfrmSettingsDlg& dialog) {
        Choose(dialog, QStringLiteral("English"));
        dialog.btnOK->click();
    });
    EXPECT_TRUE(ShowSettingsDialog(&owner, settings));
    EXPECT_EQ(settings.Language, QStringLiteral("English"));
    EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("English"));
}

// Flags match file names exactly and with case: English 1, Kazakhstan 2, Belarus 3, Kyrgyzstan 4,
// Russian 0, and -1 for any other name. Seven files are written, and the combo then holds seven
// entries: the built-in Russian one plus the six non-Russian files.
TEST_F(SettingsDialogTest, TheFlagFollowsTheExactLanguageName) {
    const struct {
        const char* name;
        int flag;
    } cases[] = {
        {"English", 1},   {"Kazakhstan", 2},  {"Belarus", 3}, {"Kyrgyzstan", 4},
        {"Moldovan", -1}, {"kazakhstan", -1}, {"Russian", 0},
    };
    for (const auto& c : cases)
        WriteLanguage(QLatin1String(c.name), QStringLiteral("Name of ") + QLatin1String(c.name));

    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TfrmSettingsDlg dialog(&owner);
        dialog.FSettings = kRussianSettings;
        dialog.PoppulateLanguageList(QStringLiteral("Russian"));
        // Russian.lng is never listed: the built-in entry stands for it.
        EXPECT_EQ(dialog.cbLanguage->count(), 7);
        EXPECT_EQ(dialog.cbLanguage->findText(QStringLiteral("Name of Russian")), -1);
        // Russian is already selected through the built-in entry, so it is not chosen again.
        if (QLatin1String(c.name) != QLatin1String("Russian"))
            Choose(dialog, QStringLiteral("Name of ") + QLatin1String(c.name));
        EXPECT_EQ(dialog.FSettings.Language, QLatin1String(c.name));
        EXPECT_EQ(dialog.FlagIndex(), c.flag);
        // Flag -1 leaves the picture label without a pixmap.
        EXPECT_EQ(dialog.SVGIconImage1->pixmap().isNull(), c.flag < 0);
    }
}

// The list is built while English.lng exists; the file is then deleted before it is chosen. The
// failed load must put the selection back on index 0, with Russian in the settings, the flag and
// every text.
TEST_F(SettingsDialogTest, ALanguageFileGoneSinceTheListWasMadeFallsBackToRussian) {
    const QString english =
        WriteLanguage(QStringLiteral("English"), QStringLiteral("English"), kEnglishTexts);
    TfrmSettingsDlg dialog(&owner);
    dialog.FSettings = kRussianSettings;
    dialog.PoppulateLanguageList(QStringLiteral("Russian"));
    ASSERT_TRUE(QFile::remove(english));

    Choose(dialog, QStringLiteral("English"));
    EXPECT_EQ(dialog.cbLanguage->currentIndex(), 0);
    EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("Russian"));
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(dialog.FSettings.Language, QStringLiteral("Russian"));
    EXPECT_EQ(dialog.FlagIndex(), 0);
    ExpectRussianTexts(dialog);
}

// Each click on the dark box applies a style at once: "Carbon" when checked, the style the run
// started with when unchecked. After the third click Cancel returns the unchanged stored DarkTheme
// of false, yet Carbon stays active for the rest of the run.
TEST_F(SettingsDialogTest, TheDarkBoxSwitchesAtOnceAndCancelKeepsItForTheRun) {
    const QString start = kvx::StartStyleName;
    kvx::TSettings settings = kRussianSettings;
    Watcher watcher([&](TfrmSettingsDlg& dialog) {
        EXPECT_FALSE(dialog.chkDarkTheme->isChecked());
        dialog.chkDarkTheme->click();
        EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
        EXPECT_TRUE(dialog.FSettings.DarkTheme);
        dialog.chkDarkTheme->click();
        EXPECT_EQ(kvx::ActiveStyleName(), start);
        EXPECT_FALSE(dialog.FSettings.DarkTheme);
        dialog.chkDarkTheme->click();
        dialog.btnCancel->click();
    });
    EXPECT_FALSE(ShowSettingsDialog(&owner, settings));
    ASSERT_TRUE(watcher.seen());
    EXPECT_FALSE(settings.DarkTheme);
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
}

TEST_F(SettingsDialogTest, OpeningWithTheStoredChoiceChangesNoStyle) {
    // The boxes are set from the settings, which fires their events; they find nothing to do.
    kvx::TSettings settings{QStringLiteral("Russian"), true, false};
    Watcher watcher([](TfrmSettingsDlg& dialog) {
        EXPECT_TRUE(dialog.chkDarkTheme->isChecked());
        EXPECT_FALSE(dialog.CheckBox1->isChecked());
        dialog.btnOK->click();
    });
    EXPECT_TRUE(ShowSettingsDialog(&owner, settings));
    EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
    EXPECT_EQ(settings, (kvx::TSettings{QStringLiteral("Russian"), true, false}));
}

TEST_F(SettingsDialogTest, TheResetBoxTogglesFromAnywhereOnItsText) {
    kvx::TSettings settings = kRussianSettings;
    Watcher watcher([](TfrmSettingsDlg& dialog) {
        EXPECT_TRUE(dialog.CheckBox1->isChecked());
        // A click on the wrapped second line counts like one on the box.
        const QPoint secondLine(dialog.CheckBox1->width() / 2,
                                dialog.CheckBox1->height() - dialog.CheckBox1->height() / 4);
        QTest::mouseClick(dialog.CheckBox1, Qt::LeftButton, Qt::NoModifier, secondLine);
        EXPECT_FALSE(dialog.CheckBox1->isChecked());
        EXPECT_FALSE(dialog.FSettings.DefaultOnConnect);
        dialog.btnOK->click();
    });
    EXPECT_TRUE(ShowSettingsDialog(&owner, settings));
    EXPECT_FALSE(settings.DefaultOnConnect);
}

// While the dialog is open, a gray overlay child of the owner exists and is not fading out. The
// dialog's frame centre must lie within 2 pixels, summed over both axes, of the owner's. After
// closing, overlays may still exist, but each one must be fading out.
TEST_F(SettingsDialogTest, TheOwnerIsDimmedWhileTheDialogIsOpen) {
    kvx::TSettings settings = kRussianSettings;
    Watcher watcher([&](TfrmSettingsDlg& dialog) {
        auto* overlay = owner.findChild<TGrayForm*>();
        ASSERT_NE(overlay, nullptr);
        EXPECT_FALSE(overlay->FadingOut());
        // Centred over its owner, give or take the rounding of halves.
        const QPoint offset = dialog.frameGeometry().center() - owner.frameGeometry().center();
        EXPECT_LE(offset.manhattanLength(), 2);
        dialog.reject();
    });
    ShowSettingsDialog(&owner, settings);
    ASSERT_TRUE(watcher.seen());
    for (TGrayForm* overlay : owner.findChildren<TGrayForm*>())
        EXPECT_TRUE(overlay->FadingOut());
}

// Each flag named in kFlagNames is an SVG resource at :/flags/<name>.svg with a natural size of 48
// by 32. Every pixel of its rendered image must be fully opaque, and the image must use at least
// three distinct colours.
TEST(SettingsDialogFlags, EveryFlagIsA48By32Picture) {
    for (const char* name : kvx::kFlagNames) {
        SCOPED_TRACE(name);
        QImageReader reader(QStringLiteral(":/flags/%1.svg").arg(QLatin1String(name)));
        EXPECT_EQ(reader.size(), QSize(48, 32));
        const QImage image = reader.read();
        ASSERT_FALSE(image.isNull()) << reader.errorString().toStdString();
        // Painted edge to edge, in more than one colour.
        QSet<QRgb> colours;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                EXPECT_EQ(qAlpha(image.pixel(x, y)), 255) << x << "," << y;
                colours.insert(image.pixel(x, y));
            }
        }
        EXPECT_GE(colours.size(), 3);
    }
}

}  // namespace
