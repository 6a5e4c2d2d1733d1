// The whole window in English and back in Russian: every text switched, nothing clipped, the
// lists' choices kept.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionGroupBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <iostream>
#include <map>

#include "app/MainForm.h"
#include "app/StatusHints.h"
#include "app/StatusPanels.h"
#include "link/SelectDeviceDialog.h"
#include "support/AppFolders.h"
#include "support/ModalWatcher.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "support/WidgetTexts.h"
#include "ui/AboutBox.h"
#include "ui/Language.h"
#include "ui/SettingsDialog.h"

namespace {

// Path of the shipped English language file, built from a compile-time directory definition; SetUp
// copies it into the test's program folder.
const QString kEnglishFile = QStringLiteral(KVX_LANGUAGE_DIR "/English.lng");

// Texts shown the same in every language on purpose: the log mode, which the unit names itself,
// and the maker's name.
bool LanguageNeutral(const kvxtest::ShownText& shown) {
    // Compiled once and shared by every call. It matches only texts that begin with "Log mode:" or
    // "© ", so these are skipped by the language checks below.
    static const QRegularExpression own(QStringLiteral("^(Log mode:|© )"));
    return own.match(shown.text).hasMatch();
}

// An English word (three lower-case letters or more) in a text without Cyrillic.
bool LooksEnglish(const QString& text) {
    // Needs three lower-case ASCII letters in a row, so short marks such as "OK" or "KVX7" do not
    // count. "Bus (Class M3)" counts through "lass", but "Автобус (Class M3)" does not, because
    // its Cyrillic rules it out first.
    static const QRegularExpression word(QStringLiteral("[a-z]{3,}"));
    return !kvxtest::HasCyrillic(text) && word.match(text).hasMatch();
}

// Indexes texts by where they are shown, so the same place can be compared across two languages.
// If two texts share a place, the later one wins.
std::map<QString, QString> ByPlace(const std::vector<kvxtest::ShownText>& texts) {
    std::map<QString, QString> map;
    for (const auto& t : texts)
        map[t.where] = t.text;
    return map;
}

class LanguageWindowTest : public ::testing::Test {
protected:
    // The English file is written into the program folder before the form is built, so that
    // FormCreate and the later switches can find it. If the file cannot be opened, the fatal
    // assertion ends SetUp and the test body does not run.
    void SetUp() override {
        QFile shipped(kEnglishFile);
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly)) << kEnglishFile.toStdString();
        folders.programDir.write(QStringLiteral("Language/English.lng"), shipped.readAll());
        form = std::make_unique<TMainForm>();
        form->FormCreate();
    }
    // Loads the language's texts first, then has the form apply them to its widgets. Calling
    // ApplyLanguage alone would only reapply whichever language was already loaded.
    void Switch(const char* language) {
        kvx::LoadLanguage(QLatin1String(language));
        form->ApplyLanguage();
    }
    // The pages whose tabs a user sees.
    std::vector<QWidget*> ShownPages() const {
        // Pages whose tab is hidden are left out, so the checks below never select or measure a
        // page the user cannot reach.
        std::vector<QWidget*> pages;
        for (int i = 0; i < form->PageControl1->count(); ++i) {
            if (form->PageControl1->isTabVisible(i))
                pages.push_back(form->PageControl1->widget(i));
        }
        return pages;
    }

    // Declared before form, so the form is destroyed first and the program folder it uses outlives
    // it.
    kvxtest::AppFolders folders;
    // Created in SetUp after the language file is in place.
    std::unique_ptr<TMainForm> form;
};

TEST_F(LanguageWindowTest, EnglishLeavesNoRussianAndRussianNoEnglish) {
    Switch("English");
    ASSERT_EQ(kvx::CurrentLanguage(), QStringLiteral("English"));
    const auto english = kvxtest::CollectTexts(*form);
    for (const auto& shown : english) {
        EXPECT_FALSE(kvxtest::HasCyrillic(shown.text))
            << shown.where.toStdString() << ": " << shown.text.toStdString();
    }
    EXPECT_TRUE(form->windowTitle().startsWith(
        QStringLiteral("KVX Lite configuration program, Version: ")));
    // Panel 4 carries the build date text in English.
    EXPECT_TRUE(form->StatusBar1->panelText(4).contains(QStringLiteral("  (Build date: ")));

    Switch("Russian");
    const auto russian = kvxtest::CollectTexts(*form);
    // Only places present in both walks can be compared. A place shown only in Russian is checked
    // for English words but never counted as switched.
    const auto englishByPlace = ByPlace(english);
    int switched = 0;
    for (const auto& shown : russian) {
        if (LanguageNeutral(shown))
            continue;
        EXPECT_FALSE(LooksEnglish(shown.text))
            << shown.where.toStdString() << ": " << shown.text.toStdString();
        const auto other = englishByPlace.find(shown.where);
        // A place counts as switched when its Russian text differs from its English one.
        if (other != englishByPlace.end() && other->second != shown.text)
            ++switched;
    }
    // Compares only the first 31 characters, which is the length of the fixed Russian title
    // prefix; the rest of the title varies.
    EXPECT_EQ(form->windowTitle().left(31), QStringLiteral("Программа конфигурации KVX Lite"));
    // Every page's texts took part: far more than the frame's own.
    EXPECT_GT(switched, 150);
    // Prints the totals so a drop in coverage shows in the test output even while the check
    // passes.
    std::cout << russian.size() << " texts walked, " << switched << " switched" << std::endl;
}

// Checks the texts of one language: no Cyrillic in English, no English word in Russian.
void ExpectLanguage(const std::vector<kvxtest::ShownText>& texts, bool english,
                    const QString& context) {
    // Skipped places: the language list, whose items name each language in itself, ListBox1, whose
    // port names are data, and the texts LanguageNeutral accepts. Every other text must fit the
    // language given by the english flag.
    for (const auto& shown : texts) {
        // The language list names each language in itself; the unit's port names are data.
        if (shown.where.contains(QStringLiteral("cbLanguage/item")) ||
            shown.where.contains(QStringLiteral("ListBox1")) || LanguageNeutral(shown))
            continue;
        if (english)
            EXPECT_FALSE(kvxtest::HasCyrillic(shown.text))
                << context.toStdString() << " " << shown.where.toStdString() << ": "
                << shown.text.toStdString();
        else
            EXPECT_FALSE(LooksEnglish(shown.text))
                << context.toStdString() << " " << shown.where.toStdString() << ": "
                << shown.text.toStdString();
    }
}

TEST_F(LanguageWindowTest, TheDialogsBoxesAndStatusHintsSpeakTheChosenLanguage) {
    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        // Each pass runs the same checks in one language; SCOPED_TRACE tags any failure with that
        // language.
        const bool english = QLatin1String(language) == QLatin1String("English");
        Switch(language);
        // Screenshots of each language go into their own folder.
        const QString prefix = english ? QStringLiteral("en/") : QStringLiteral("ru/");

        TfrmSettingsDlg settings(form.get());
        // The settings dialog's language list is filled for the current language before its texts
        // are collected.
        settings.PoppulateLanguageList(QLatin1String(language));
        ExpectLanguage(kvxtest::CollectTexts(settings), english, QStringLiteral("settings"));
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        // A non-empty result from SaveScreenshot is taken to mean the picture was written.
        EXPECT_FALSE(kvxtest::SaveScreenshot(settings, prefix + QStringLiteral("settings-dialog"))
                         .isEmpty());
        settings.hide();

        TAboutBox1 about(form.get());
        SetAboutBoxTexts(about);
        ExpectLanguage(kvxtest::CollectTexts(about), english, QStringLiteral("about"));
        about.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&about));
        EXPECT_FALSE(
            kvxtest::SaveScreenshot(about, prefix + QStringLiteral("about-box")).isEmpty());
        about.hide();

        // The modal ones, looked at while they wait for an answer.
        int seen = 0;
        // Returns a fresh handler per dialog. The inner lambda copies what, because the outer
        // parameter ends when look returns, while seen and english are taken by reference from the
        // test.
        const auto look = [&](const QString& what) {
            return [&, what](QDialog& dialog) {
                ++seen;
                ExpectLanguage(kvxtest::CollectTexts(dialog), english, what);
                // Rejecting ends the dialog's modal wait, so the call that opened it returns and
                // the test goes on.
                dialog.reject();
            };
        };
        {
            // The braces limit this watcher to the device choice, so it is gone before the message
            // boxes open.
            kvxtest::ModalWatcher<QDialog> watcher(look(QStringLiteral("device choice")));
            kvx::ShowSelectDeviceDialog(form.get(),
                                        {{QStringLiteral("ttyACM0"), QStringLiteral("1")},
                                         {QStringLiteral("ttyACM2"), QStringLiteral("2")}});
        }
        // Kinds 0 to 3 map to error, information, notification and confirmation. The default
        // branch is the confirmation, and each box gets its own watcher.
        for (int kind = 0; kind < 4; ++kind) {
            kvxtest::ModalWatcher<QDialog> watcher(
                look(QStringLiteral("message box %1").arg(kind)));
            const QString text = QStringLiteral("12345");
            switch (kind) {
                case 0:
                    form->MsgError(text);
                    break;
                case 1:
                    form->MsgInformation(text);
                    break;
                case 2:
                    form->MsgNotification(text);
                    break;
                default:
                    form->MsgConfirmation(text);
                    break;
            }
        }
        // Five modal dialogs were seen: one device choice plus four message boxes.
        EXPECT_EQ(seen, 5);

        // The status bar's hints, disconnected and connected in both modes.
        std::vector<kvxtest::ShownText> hints;
        // Default inputs describe a disconnected unit. The loops below give 3 disconnected hints
        // plus 3 states times 3 panels, 12 hints in all.
        kvx::TStatusHintInputs in;
        for (int panel = 0; panel < 3; ++panel)
            hints.push_back({QStringLiteral("panel %1 disconnected").arg(panel),
                             kvx::StatusPanelHint(panel, in)});
        in.connected = true;
        in.deviceName = QStringLiteral("KVX7");
        in.serialNumber = 123;
        for (kvx::TDevState state : {kvx::TSTATE_FIRM, kvx::TSTATE_BOOT, kvx::TSTATE_UNKNOWN}) {
            in.devState = state;
            for (int panel = 0; panel < 3; ++panel)
                hints.push_back({QStringLiteral("panel %1 state %2").arg(panel).arg(int(state)),
                                 kvx::StatusPanelHint(panel, in)});
        }
        ExpectLanguage(hints, english, QStringLiteral("status hints"));
    }
}

TEST_F(LanguageWindowTest, TheSettingsDialogSwitchesTheWindowAndBackKeepingTheLists) {
    // Stand-ins for the editor's lists where the window has none yet: the switch must keep
    // their choices whoever builds them.
    const auto standIn = [this](const char* name) {
        // Looks up the list by its object name and creates one on the modem page only if the
        // window has none. Only cbVehicleColor is made editable.
        QComboBox* box = form->findChild<QComboBox*>(QLatin1String(name));
        if (box == nullptr) {
            box = new QComboBox(form->tsModem);
            box->setObjectName(QLatin1String(name));
            box->setEditable(QLatin1String(name) == QLatin1String("cbVehicleColor"));
        }
        return box;
    };
    QComboBox* type = standIn("cbVehicleType");
    QComboBox* msd = standIn("cbMSDFormatVersion");
    QComboBox* datum = standIn("cbGNSSDatum");
    QComboBox* colour = standIn("cbVehicleColor");
    auto* other = form->findChild<QCheckBox*>(QStringLiteral("chkEnergyOther"));
    if (other == nullptr) {
        other = new QCheckBox(form->tsModem);
        other->setObjectName(QStringLiteral("chkEnergyOther"));
    }
    // A newly made combo box has no items; applying the language fills them, so the indexes set
    // next can take hold.
    form->ApplyLanguage();
    type->setCurrentIndex(3);
    msd->setCurrentIndex(1);
    datum->setCurrentIndex(2);
    // The window starts in Russian here, so the colour is found by its Russian name. If it were
    // not found, findText would return -1 and clear the selection.
    colour->setCurrentIndex(colour->findText(QStringLiteral("Зеленый")));

    for (const char* language : {"English", "Russian"}) {
        SCOPED_TRACE(language);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices. It
        // is emitted here so the dialog reacts as if the fitter had picked the language, then OK
        // confirms.
        kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([language](TfrmSettingsDlg& dialog) {
            const int index = dialog.cbLanguage->findText(
                QLatin1String(language) == QLatin1String("English") ? QStringLiteral("English")
                                                                    : QStringLiteral("Русский"));
            dialog.cbLanguage->setCurrentIndex(index);
            emit dialog.cbLanguage->activated(index);
            dialog.btnOK->click();
        });
        // Opens the settings dialog modally; the watcher acts on it and closes it before trigger
        // returns.
        form->ActionSettings->trigger();
        ASSERT_TRUE(watcher.seen());
        const bool english = QLatin1String(language) == QLatin1String("English");
        ExpectLanguage(kvxtest::CollectTexts(*form), english, QStringLiteral("window"));
        EXPECT_EQ(form->ActionConnect->text(),
                  english ? QStringLiteral("&Connect") : QStringLiteral("&Подключить"));
        EXPECT_EQ(type->currentIndex(), 3);
        EXPECT_EQ(type->currentText(), english ? QStringLiteral("Bus (Class M3)")
                                               : QStringLiteral("Автобус (Class M3)"));
        EXPECT_EQ(msd->currentIndex(), 1);
        // With the MSD version at index 1 the check box stays disabled across both switches.
        EXPECT_FALSE(other->isEnabled());
        EXPECT_EQ(datum->currentIndex(), 2);
        EXPECT_EQ(colour->currentText(),
                  english ? QStringLiteral("Green") : QStringLiteral("Зеленый"));
    }
    // Index 2 enables the check box once the language is applied again.
    msd->setCurrentIndex(2);
    form->ApplyLanguage();
    EXPECT_TRUE(other->isEnabled());
}

// The vehicle-type list is as wide as its longest item needs in the style and language it is
// shown in, whatever it was shown in before, and stays inside its group.
TEST_F(LanguageWindowTest, TheVehicleTypeListFitsItsLongestItemAfterEverySwitch) {
    // Held for the whole test, since the steps switch the dark theme on and off.
    const kvxtest::StyleRestore styles;
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->PageControl1->setCurrentWidget(form->tsModem);
    QComboBox* type = form->FEditor.cbVehicleType;
    type->setCurrentIndex(1);
    // The order meets each language after both a light and a dark style and after the other
    // language, so the width cannot carry over from an earlier switch.
    const struct {
        bool dark;
        const char* language;
    } steps[] = {{true, "English"},
                 {false, "Russian"},
                 {true, "Russian"},
                 {false, "English"},
                 {false, "Russian"}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.language << (step.dark ? " dark" : " light"));
        kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([&step](TfrmSettingsDlg& dialog) {
            const int index =
                dialog.cbLanguage->findText(QLatin1String(step.language) == QLatin1String("English")
                                                ? QStringLiteral("English")
                                                : QStringLiteral("Русский"));
            dialog.cbLanguage->setCurrentIndex(index);
            emit dialog.cbLanguage->activated(index);
            // Clicking only when the state differs leaves the theme as it is when the step already
            // matches.
            if (dialog.chkDarkTheme->isChecked() != step.dark)
                dialog.chkDarkTheme->click();
            dialog.btnOK->click();
        });
        form->ActionSettings->trigger();
        ASSERT_TRUE(watcher.seen());
        // Gives the event loop time to handle the relayout after the dialog closes, before widths
        // are measured.
        QTest::qWait(20);

        int widest = 0;
        QString longest;
        for (int i = 0; i < type->count(); ++i) {
            // Measured with the list's own font, so a style change in font size is taken into
            // account.
            const int width = type->fontMetrics().horizontalAdvance(type->itemText(i));
            if (width > widest) {
                widest = width;
                longest = type->itemText(i);
            }
        }
        // The style gives the edit field's rectangle, which excludes the frame and the arrow. That
        // rectangle is what must hold the longest item.
        QStyleOptionComboBox option;
        option.initFrom(type);
        option.editable = type->isEditable();
        option.frame = type->hasFrame();
        const QRect field = type->style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                          QStyle::SC_ComboBoxEditField, type);
        EXPECT_GE(field.width(), widest) << longest.toStdString();
        const QWidget* group = type->parentWidget();
        // Both rectangles are in the group's own coordinates: geometry is relative to the parent,
        // and contentsRect to the widget itself.
        EXPECT_TRUE(group->contentsRect().contains(type->geometry()))
            << group->objectName().toStdString();
    }
}

TEST_F(LanguageWindowTest, AFileWithHalfTheKeysLeavesTheRestBuiltIn) {
    // Every other key of the English file, and one key with an empty text.
    QFile full(kEnglishFile);
    ASSERT_TRUE(full.open(QIODevice::ReadOnly));
    // The header names the language Half and sets the log tab's caption to an empty text.
    QByteArray half = "[Half]\nLanguage=Half\nTabLogCaption=\n";
    int n = 0;
    // ActionConnectCaption and TabStateCaption are always kept. Language, ActionDisconnectCaption
    // and TabTerminalCaption are always dropped. Of the remaining lines with '=', the 1st, 3rd,
    // 5th and so on are kept, because n advances only on those lines. Section headers and blank
    // lines are dropped.
    for (const QByteArray& line : full.readAll().split('\n')) {
        if (line.startsWith("ActionConnectCaption=") || line.startsWith("TabStateCaption="))
            half += line + '\n';
        else if (line.contains('=') && !line.startsWith("Language=") &&
                 !line.startsWith("ActionDisconnectCaption=") &&
                 !line.startsWith("TabTerminalCaption=") && n++ % 2 == 0)
            half += line + '\n';
    }
    folders.programDir.write(QStringLiteral("Language/Half.lng"), half);
    Switch("Half");
    ASSERT_EQ(kvx::CurrentLanguage(), QStringLiteral("Half"));

    const auto tab = [this](QWidget* page) {
        return form->PageControl1->tabText(form->PageControl1->indexOf(page));
    };
    // Kept keys show the file's English, and dropped keys fall back to the built-in Russian.
    EXPECT_EQ(form->ActionConnect->text(), QStringLiteral("&Connect"));
    EXPECT_EQ(form->ActionDisconnect->text(), QStringLiteral("&Отключить"));
    EXPECT_EQ(tab(form->tsState), QStringLiteral("State"));
    EXPECT_EQ(tab(form->tsTerminal), QStringLiteral("Терминал"));
    // A key present with an empty value yields an empty caption rather than the built-in one.
    EXPECT_EQ(tab(form->tsLog), QString());
    int russian = 0;
    int english = 0;
    // Each text is counted once, as Russian if it holds any Cyrillic and as English otherwise.
    // Both counts must be large for the mix to span many texts.
    for (const auto& shown : kvxtest::CollectTexts(*form))
        (kvxtest::HasCyrillic(shown.text) ? russian : english) += 1;
    EXPECT_GT(russian, 30);
    EXPECT_GT(english, 30);
}

// The width a control's text needs beside what the control has.
struct Room {
    int needed = 0;
    int has = 0;
};

// Returns nothing for widgets without a measurable text. Wrapped texts compare heights at the
// current width, and the rest compare widths.
std::optional<Room> RoomOf(QWidget* w) {
    if (auto* label = qobject_cast<QLabel*>(w)) {
        // Labels that show a picture, or have no text, have no text width to check.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return std::nullopt;
        if (label->wordWrap())
            return Room{label->heightForWidth(label->width()), label->height()};
        return Room{label->sizeHint().width(), label->width()};
    }
    if (auto* button = qobject_cast<QAbstractButton*>(w)) {
        if (button->text().isEmpty() || qobject_cast<QToolButton*>(w) != nullptr)
            return std::nullopt;
        if (w->hasHeightForWidth())  // a check box that wraps its caption
            return Room{w->heightForWidth(w->width()), w->height()};
        // The & marks of keyboard shortcuts are not drawn, so they are removed before measuring.
        // For example, a check box whose text is 100 px wide and has no icon needs 100 + 0 + 20 =
        // 120 px.
        const QString text = QString(button->text()).remove(u'&');
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        const int indicator = qobject_cast<QCheckBox*>(w) != nullptr ? 20 : 8;
        return Room{button->fontMetrics().horizontalAdvance(text) + icon + indicator,
                    button->width()};
    }
    if (auto* group = qobject_cast<QGroupBox*>(w)) {
        if (group->title().isEmpty())
            return std::nullopt;
        // The group's title plus 16 px of margin must fit its width.
        return Room{group->fontMetrics().horizontalAdvance(group->title()) + 16, group->width()};
    }
    return std::nullopt;
}

TEST_F(LanguageWindowTest, EveryPageInBothLanguagesHasRoomForItsTexts) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QStringList covered;
    int measured = 0;
    // Russian is checked first, then English, on every visible page in each language.
    for (const char* language : {"Russian", "English"}) {
        Switch(language);
        const QString folder = QLatin1String(language) == QLatin1String("English")
                                   ? QStringLiteral("en/")
                                   : QStringLiteral("ru/");
        for (QWidget* page : ShownPages()) {
            form->PageControl1->setCurrentWidget(page);
            // Lets the newly selected page lay out and become visible before isVisible and the
            // sizes are read.
            QTest::qWait(20);
            // Pages are recorded only on the English pass, so each appears once in covered.
            if (QLatin1String(language) == QLatin1String("English"))
                covered << page->objectName();
            for (QWidget* w : page->findChildren<QWidget*>()) {
                // Hidden widgets are not measured, since nothing of them is shown.
                if (!w->isVisible())
                    continue;
                if (const std::optional<Room> room = RoomOf(w)) {
                    ++measured;
                    EXPECT_GE(room->has, room->needed)
                        << language << " " << page->objectName().toStdString() << "/"
                        << w->objectName().toStdString() << " " << w->metaObject()->className()
                        << ": " << kvxtest::CollectTexts(*w).front().text.toStdString();
                }
            }
            EXPECT_FALSE(kvxtest::SaveScreenshot(*form, folder + page->objectName()).isEmpty());
        }
    }
    // The pages checked: every shown page the window holds now.
    std::cout << "pages covered: " << covered.join(QStringLiteral(", ")).toStdString() << "; "
              << measured << " texts measured" << std::endl;
    // At least four pages were visited, and over 100 texts measured across both languages.
    EXPECT_GE(covered.size(), 4);
    EXPECT_GT(measured, 100);
}

}  // namespace
