// The main window's settings files: what start-up reads, what exit writes, and how the window
// comes back; the settings action and the style colours it leaves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <functional>
#include <memory>
#include <optional>
#include <random>

#include "WidgetTestSupport.h"
#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
#include "storage/Folders.h"
#include "storage/IniFile.h"
#include "storage/SaveJournal.h"
#include "support/AppFolders.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WarningLog.h"
#include "support/Worker.h"
#include "text/LangText.h"
#include "ui/FormWorkArea.h"
#include "ui/SettingsDialog.h"
#include "ui/SettingsFiles.h"
#include "ui/Styles.h"

namespace {

using kvx::IniFile;
using kvx::TSettings;
using kvxtest::WarningLog;

// The settings a run has with neither config.ini nor the user's file. The field order is Language,
// DarkTheme, DefaultOnConnect, and the positional TSettings values below follow it.
const TSettings kDefaults{
    .Language = QStringLiteral("Russian"), .DarkTheme = false, .DefaultOnConnect = true};
// FBlueColor under the start style and under the dark Carbon style, as the tests below expect.
const QColor kBlue(0, 0, 255);
const QColor kLime(0, 255, 0);
// A modification time stamped on the settings file, so any later rewrite shows up as a different
// time.
const QDateTime kLongAgo(QDate(2021, 3, 4), QTime(5, 6, 7));

// A missing or unreadable file reads as empty.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The service log pane on the button face of `style`, its ordinary text in the style's
// window-text colour, which no text carries as its own.
void ExpectPaneColours(const TMainForm& form, const QPalette& style) {
    // Base follows the style's button colour and Text its window-text colour. The current format
    // carries no foreground, so plain text follows the palette when the style changes.
    const QPalette pane = form.reUpdateLog->palette();
    EXPECT_EQ(pane.color(QPalette::Base), style.color(QPalette::Button));
    EXPECT_EQ(pane.color(QPalette::Text), style.color(QPalette::WindowText));
    EXPECT_FALSE(form.reUpdateLog->currentCharFormat().hasProperty(QTextFormat::ForegroundBrush));
}

QStringList Items(const QComboBox* combo) {
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// folders points the configuration and program folders at temporary ones, and restore puts back
// the style the test process started with.
class MainFormSettingsTest : public ::testing::Test {
protected:
    // One run of the tool up to the end of its start-up.
    static std::unique_ptr<TMainForm> Start() {
        // FormCreate reads config.ini and the user's settings file and applies the style and
        // language, as the expectations below show.
        auto form = std::make_unique<TMainForm>();
        form->FormCreate();
        return form;
    }
    static void Show(TMainForm& form) {
        form.show();
        // Fails the test if the window never appears on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // The end of a run: the window goes (writing its settings) and so does the process with its
    // style and language, so the next Start() begins as a new run would.
    static void End(std::unique_ptr<TMainForm>& form) {
        // Destroying the form writes the settings. The style and language are then reset by hand,
        // because both belong to the process rather than the form.
        form.reset();
        kvx::ApplyStyle(kvxtest::StyleRestore::ProgramStartStyle());
        kvx::UnloadLanguage();
    }

    QString SettingsPath() const {
        // Where the user's file lives, below the redirected configuration folder.
        return folders.configDir.path() + QStringLiteral("/Ulmora/KVX7/Settings.ini");
    }
    QString WriteSettings(const QByteArray& bytes) const {
        return folders.configDir.write(QStringLiteral("Ulmora/KVX7/Settings.ini"), bytes);
    }
    QString WriteConfig(const QByteArray& bytes) const {
        return folders.programDir.write(QStringLiteral("config.ini"), bytes);
    }
    IniFile Saved() const {
        // Reads with the tool's own bounds. A missing or refused file gives an empty IniFile,
        // whose reads return their defaults.
        return IniFile::LoadFile(SettingsPath(), kvx::kSettingsFileLimits).value_or(IniFile());
    }
    QDateTime SavedTime() const { return QFileInfo(SettingsPath()).lastModified(); }
    void AgeSettingsFile() const {
        QFile file(SettingsPath());
        // Write access is needed to change the file time.
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
    }
    // The settings file a plain first run leaves: defaults and the window where it was shown.
    QByteArray FirstRunFile() {
        auto form = Start();
        Show(*form);
        End(form);
        return ReadAll(SettingsPath());
    }
    // The screen area the form is kept within.
    static QRect WorkArea(const TMainForm& form) { return kvx::GetFormWorkArea(&form); }

    kvxtest::AppFolders folders;
    kvxtest::StyleRestore restore;
};

TEST_F(MainFormSettingsTest, FirstStartWithoutFilesUsesDefaultsAndWritesTheFileAtExit) {
    auto form = Start();
    EXPECT_TRUE(form->FormLoaded);
    EXPECT_EQ(form->FSettings, kDefaults);
    EXPECT_EQ(form->FSavedSettings, kDefaults);
    EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
    EXPECT_EQ(form->FBlueColor, kBlue);
    // The design size, as far as the screen's work area has room for it.
    const QSize first = QSize(934, 773).boundedTo(WorkArea(*form).size());
    EXPECT_EQ(form->size(), first);
    // The saved bounds start equal to the window's own, so a window left alone causes no write at
    // exit.
    EXPECT_EQ(form->FSavedBounds, QRect(form->pos(), form->size()));
    EXPECT_EQ(form->edtTermCmd->count(), 0);
    // The folder is there, the file only after the exit.
    EXPECT_TRUE(QFileInfo(QFileInfo(SettingsPath()).path()).isDir());
    EXPECT_FALSE(QFileInfo::exists(SettingsPath()));
    End(form);

    const IniFile saved = Saved();
    // The file holds its sections and keys in exactly the order these lists give.
    EXPECT_EQ(saved.Sections(), QStringList({"SETTINGS", "APPLICATION"}));
    EXPECT_EQ(saved.Keys(u"SETTINGS"), QStringList({"Language", "DefaultOnConnect", "DarkTheme"}));
    EXPECT_EQ(saved.Keys(u"APPLICATION"), QStringList({"Top", "Left", "Width", "Height"}));
    EXPECT_EQ(kvx::ReadSettingsSection(saved, {}), kDefaults);
    // Booleans are stored as 1 and 0.
    EXPECT_EQ(saved.ReadString(u"SETTINGS", u"DefaultOnConnect", {}), QStringLiteral("1"));
    EXPECT_EQ(saved.ReadInteger(u"APPLICATION", u"Width", 0), first.width());
    EXPECT_EQ(saved.ReadInteger(u"APPLICATION", u"Height", 0), first.height());
    // The program folder's file is only ever read.
    EXPECT_FALSE(QFileInfo::exists(folders.programDir.path() + QStringLiteral("/config.ini")));
}

TEST_F(MainFormSettingsTest, ConfigIniDarkStartsDarkAndTheUserFileTakesOverAfterOneExit) {
    const QByteArray config = "[SETTINGS]\nDarkTheme=1\n";
    const QString configPath = WriteConfig(config);
    auto form = Start();
    EXPECT_TRUE(form->FSettings.DarkTheme);
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
    EXPECT_EQ(form->FBlueColor, kLime);
    ExpectPaneColours(*form, kvx::CarbonPalette());
    End(form);
    // The dark style reaches the user's file, and config.ini stays byte for byte as it was.
    EXPECT_EQ(Saved().ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("1"));
    EXPECT_EQ(ReadAll(configPath), config);

    // Once the user's file holds DarkTheme and Language, the new values in config.ini are ignored
    // for both.
    WriteConfig("[SETTINGS]\nDarkTheme=0\nLanguage=English\n");
    form = Start();
    EXPECT_TRUE(form->FSettings.DarkTheme);
    EXPECT_EQ(form->FSettings.Language, QStringLiteral("Russian"));
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
}

// Only DarkTheme comes from the user's file. Language and DefaultOnConnect still come from
// config.ini, so the two files are merged key by key.
TEST_F(MainFormSettingsTest, EachKeyOfTheUserFileOverridesConfigIni) {
    WriteConfig("[SETTINGS]\nLanguage=English\nDefaultOnConnect=0\nDarkTheme=1\n");
    WriteSettings("[SETTINGS]\nDarkTheme=0\n");
    auto form = Start();
    EXPECT_EQ(form->FSettings, (TSettings{QStringLiteral("English"), false, false}));
    EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
}

TEST_F(MainFormSettingsTest, OnlyAChangedHistoryRewritesTheCommandsSection) {
    FirstRunFile();
    IniFile withHistory = Saved();
    // C01 and C07 leave a gap. Loading reads them in key order and closes it.
    withHistory.WriteString(u"COMMANDS", u"C01", QStringLiteral("old one"));
    withHistory.WriteString(u"COMMANDS", u"C07", QStringLiteral("old seven"));
    ASSERT_TRUE(withHistory.SaveFile(SettingsPath()));

    auto form = Start();
    EXPECT_EQ(Items(form->edtTermCmd), QStringList({"old one", "old seven"}));
    // Loading fills the list without putting an entry into the edit field.
    EXPECT_TRUE(form->edtTermCmd->currentText().isEmpty());
    form->edtTermCmd->insertItem(0, QStringLiteral("pget c=IMEI"));
    // The flag, not the list itself, marks the history as changed.
    form->FTermListModified = true;
    form->SaveProgramSettings();
    // Saving clears the modified flag and reports that a change was written.
    EXPECT_FALSE(form->FTermListModified);
    EXPECT_TRUE(form->FSettingsChanged);

    const IniFile saved = Saved();
    // The section is written anew from the list, numbered from C01 with the newest entry first.
    EXPECT_EQ(saved.Keys(u"COMMANDS"), QStringList({"C01", "C02", "C03"}));
    EXPECT_EQ(kvx::ReadCommandHistory(saved), QStringList({"pget c=IMEI", "old one", "old seven"}));
    EXPECT_EQ(kvx::ReadSettingsSection(saved, {}), kDefaults);
}

TEST_F(MainFormSettingsTest, ThirtyCommandsAreWrittenAndTheFirstTwentyComeBack) {
    auto form = Start();
    QStringList commands;
    for (int n = 1; n <= 30; ++n)
        commands << QStringLiteral("pset c=log v=%1").arg(n);
    form->edtTermCmd->addItems(commands);
    form->FTermListModified = true;
    End(form);

    QStringList keys;
    for (int n = 1; n <= 30; ++n)
        keys << QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(Saved().Keys(u"COMMANDS"), keys);
    EXPECT_EQ(Saved().ReadString(u"COMMANDS", u"C30", {}), QStringLiteral("pset c=log v=30"));

    form = Start();
    // All 30 were written, but only the first 20 come back.
    EXPECT_EQ(Items(form->edtTermCmd), commands.mid(0, 20));
}

TEST_F(MainFormSettingsTest, AMaximisedExitKeepsTheBoundsOfTheExitBefore) {
    // No earlier exit: no bounds at all.
    auto form = Start();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ASSERT_TRUE(form->isMaximized());
    End(form);
    EXPECT_TRUE(Saved().SectionExists(u"SETTINGS"));
    // A window maximised from the start has no normal bounds, so no APPLICATION section is
    // written.
    EXPECT_FALSE(Saved().SectionExists(u"APPLICATION"));

    WriteSettings("[APPLICATION]\nTop=11\nLeft=12\nWidth=950\nHeight=780\n");
    form = Start();
    form->showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // A setting change, so that the exit writes the file.
    form->FSettings.DefaultOnConnect = false;
    End(form);
    const IniFile saved = Saved();
    EXPECT_EQ(saved.ReadString(u"SETTINGS", u"DefaultOnConnect", {}), QStringLiteral("0"));
    // The bounds read at start are kept: Left 12 and Top 11 become x and y.
    EXPECT_EQ(kvx::ReadWindowBounds(saved), QRect(12, 11, 950, 780));
}

TEST_F(MainFormSettingsTest, BoundsOffEveryMonitorComeBackIntoTheWorkArea) {
    const struct {
        const char* what;
        const char* bounds;
    } cases[] = {
        {"right of the screen", "Top=100\nLeft=5000\nWidth=934\nHeight=773"},
        {"left of and above the screen", "Top=-2000\nLeft=-3000\nWidth=934\nHeight=773"},
        {"below the screen", "Top=3000\nLeft=0\nWidth=934\nHeight=773"},
        {"larger than the screen", "Top=-50\nLeft=-50\nWidth=3000\nHeight=2000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(QByteArray("[APPLICATION]\n") + c.bounds);
        auto form = Start();
        const QRect work = WorkArea(*form);
        const QRect frame = form->frameGeometry();
        // As far as the window's smallest size allows, it lies in the work area.
        EXPECT_GE(frame.left(), work.left());
        EXPECT_GE(frame.top(), work.top());
        // The max allows for a window whose smallest size exceeds the work area. In that case only
        // its top-left corner is held inside.
        EXPECT_LE(frame.bottom(), std::max(work.bottom(), work.top() + frame.height() - 1));
        EXPECT_LE(frame.right(), std::max(work.right(), work.left() + frame.width() - 1));
        EXPECT_LE(form->height(), std::max(work.height(), form->minimumHeight()));
        // The bounds the form settled on become the saved ones, so an unchanged window writes
        // nothing at exit.
        EXPECT_EQ(form->FSavedBounds, QRect(form->pos(), form->size()));
        End(form);
    }
}

TEST_F(MainFormSettingsTest, NothingChangedLeavesTheFileUntouched) {
    const QByteArray before = FirstRunFile();
    AgeSettingsFile();

    auto form = Start();
    Show(*form);
    // An explicit save with nothing changed reports no change.
    form->SaveProgramSettings();
    EXPECT_FALSE(form->FSettingsChanged);
    End(form);
    EXPECT_EQ(ReadAll(SettingsPath()), before);
    // Neither the bytes nor the modification time change.
    EXPECT_EQ(SavedTime(), kLongAgo);
}

TEST_F(MainFormSettingsTest, EveryKindOfChangeRewritesTheFile) {
    const QByteArray before = FirstRunFile();
    const struct {
        const char* what;
        std::function<void(TMainForm&)> change;
    } cases[] = {
        {"moved", [](TMainForm& w) { w.move(w.pos() + QPoint(0, 1)); }},
        {"resized", [](TMainForm& w) { w.resize(w.size() + QSize(1, 0)); }},
        {"language, letter case only", [](TMainForm& w) { w.FSettings.Language = "russian"; }},
        {"dark style", [](TMainForm& w) { w.FSettings.DarkTheme = true; }},
        {"reset on connect", [](TMainForm& w) { w.FSettings.DefaultOnConnect = false; }},
        {"history, same entries", [](TMainForm& w) { w.FTermListModified = true; }},
    };
    // Each case restores the first run's file and ages it, so a newer time proves a rewrite by
    // that case alone. A language change in letter case only and a history flagged with the same
    // entries both count as changes.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(before);
        AgeSettingsFile();
        auto form = Start();
        Show(*form);
        c.change(*form);
        End(form);
        EXPECT_NE(SavedTime(), kLongAgo);
    }

    // A file deleted while the tool ran is written anew.
    auto form = Start();
    // Removing the file mid-run is enough for the exit to write it, with no setting changed.
    ASSERT_TRUE(QFile::remove(SettingsPath()));
    End(form);
    EXPECT_TRUE(QFileInfo::exists(SettingsPath()));
}

// 64 KiB of random bytes from a fixed seed, identical on every run.
QByteArray BinaryBlob() {
    std::mt19937 random(61);
    QByteArray bytes(64 * 1024, Qt::Uninitialized);
    for (char& b : bytes)
        b = static_cast<char>(random() & 0xFF);
    return bytes;
}

// Covers text that is no INI, values at the ends of the 32-bit range, negative sizes, values that
// parse as no whole integer, random bytes and an empty file.
TEST_F(MainFormSettingsTest, BadSettingsFilesStartWithDefaultsAndASaneWindow) {
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"garbage text",
         "this is not\n[an ini file\n=== at all ===\n[SETTINGS\nDarkTheme\n[]\n=1\n"},
        {"huge numbers",
         "[SETTINGS]\nDarkTheme=99999999999\nDefaultOnConnect=-99999999999\n"
         "[APPLICATION]\nTop=2147483646\nLeft=2147483646\nWidth=2147483647\nHeight=2147483647\n"},
        {"huge negative position",
         "[APPLICATION]\nTop=-2147483648\nLeft=-2147483648\nWidth=934\nHeight=773\n"},
        {"negative sizes", "[APPLICATION]\nTop=10\nLeft=10\nWidth=-934\nHeight=-773\n"},
        {"numbers that are not", "[APPLICATION]\nTop=1e3\nLeft=0x\nWidth=12px\nHeight=\n"},
        {"binary blob", BinaryBlob()},
        {"empty", QByteArray()},
    };
    // Whatever the bytes, the run loads with the defaults and the start style. The window's
    // top-left lies in the work area, and its size lies between its minimum and the work area.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(c.bytes);
        auto form = Start();
        EXPECT_TRUE(form->FormLoaded);
        EXPECT_EQ(form->FSettings, kDefaults);
        EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
        const QRect work = WorkArea(*form);
        EXPECT_TRUE(work.contains(form->pos()));
        EXPECT_GE(form->width(), form->minimumWidth());
        EXPECT_LE(form->width(), std::max(work.width(), form->minimumWidth()));
        EXPECT_LE(form->height(), std::max(work.height(), form->minimumHeight()));
        Show(*form);
        End(form);
    }
}

TEST_F(MainFormSettingsTest, ASettingsFolderThatCannotBeMadeLosesNothing) {
    // A file stands where the folder "Ulmora" should be.
    const QByteArray blocker = "someone else's file";
    // A plain file stands where the settings folder should be. The run uses defaults, and the
    // exit's write fails without touching that file.
    const QString blockerPath = folders.configDir.write(QStringLiteral("Ulmora"), blocker);
    auto form = Start();
    EXPECT_EQ(form->FSettings, kDefaults);
    form->FSettings.DefaultOnConnect = false;
    End(form);
    EXPECT_EQ(ReadAll(blockerPath), blocker);
}

TEST_F(MainFormSettingsTest, AFailedWriteLeavesTheOldFileWhole) {
    const QByteArray old = FirstRunFile();
    auto form = Start();
    form->FSettings.DefaultOnConnect = false;
    for (int n = 0; n < 50; ++n)
        form->edtTermCmd->addItem(QStringLiteral("a long command line number %1").arg(n));
    form->FTermListModified = true;

    // A file size limit makes every write fail after a few bytes, for root as for anyone: the
    // full disk, or the folder that cannot be written.
    {
        // The limit is active only around the form's destruction, so only the exit's write is cut
        // short.
        const kvxtest::FileSizeLimit limit(16);
        ASSERT_TRUE(limit.ok());
        form.reset();
    }

    // The old file is whole and no temporary file is left, hidden files included.
    EXPECT_EQ(ReadAll(SettingsPath()), old);
    EXPECT_EQ(QDir(QFileInfo(SettingsPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Settings.ini"}));
}

// A settings folder that takes no new file (made so by someone else) still gets the user's
// writable file rewritten.
TEST_F(MainFormSettingsTest, ASettingsFolderWithoutNewFilesGetsTheFileRewritten) {
    FirstRunFile();
    auto form = Start();
    form->FSettings.DarkTheme = true;
    {
        // The folder refuses new files, so any write that goes through a new file cannot work. The
        // existing file is still expected to be rewritten and no other file left.
        const kvxtest::FolderWithoutNewFiles locked(QFileInfo(SettingsPath()).path());
        // Skipped where the folder cannot be made so, with the reason the helper gives.
        if (!locked.ok())
            GTEST_SKIP() << locked.why();
        End(form);
    }
    EXPECT_EQ(Saved().ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("1"));
    EXPECT_EQ(QDir(QFileInfo(SettingsPath()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Settings.ini"}));
}

TEST_F(MainFormSettingsTest, AReadOnlySettingsFileIsNotRewrittenAndTheLogSaysWhy) {
    const QByteArray old = FirstRunFile();
    const QByteArray name = QFile::encodeName(SettingsPath());
    // Mode 0444: readable by all, writable by none.
    ASSERT_EQ(chmod(name.constData(), 0444), 0);
    auto form = Start();
    form->FSettings.DarkTheme = true;
    {
        const WarningLog warnings;
        End(form);
        // Exactly one warning line, carrying the read-only reason checked next.
        ASSERT_EQ(WarningLog::Lines().size(), 1);
        EXPECT_TRUE(WarningLog::Lines()[0].contains(QString::fromUtf8("только для чтения")))
            << WarningLog::Lines()[0].toStdString();
    }
    EXPECT_EQ(ReadAll(SettingsPath()), old);
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    // The exit leaves the file's mode as it was.
    EXPECT_EQ(st.st_mode & 07777, 0444u);
}

// A settings file far beyond what the tool writes (a huge one, or one of very many tiny
// sections) is not read: the tool starts with the defaults, says why on the warning output and
// leaves the user's file as it is.
TEST_F(MainFormSettingsTest, OversizedSettingsFilesAreNotReadAndSayWhy) {
    const QByteArray dark = "[SETTINGS]\nDarkTheme=1\nDefaultOnConnect=0\n";
    QByteArray tinySections;
    // 100,000 sections of one header line each, far beyond the section bound named in the warning.
    for (int i = 0; i < 100000; ++i)
        tinySections += '[' + QByteArray::number(i) + "]\n";
    const struct {
        const char* what;
        bool userFile;
        QByteArray bytes;
        const char* reason;
    } cases[] = {
        {"Settings.ini of 2 MB", true, dark + QByteArray(2 << 20, ';'), "больше 1024 КБ"},
        {"Settings.ini of 100,000 sections", true, dark + tinySections, "more than 64 sections"},
        {"config.ini of 2 MB", false, dark + QByteArray(2 << 20, ';'), "больше 1024 КБ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are removed before each case, so one case's file cannot feed the next.
        QFile::remove(SettingsPath());
        QFile::remove(folders.programDir.path() + QStringLiteral("/config.ini"));
        const QString path = c.userFile ? WriteSettings(c.bytes) : WriteConfig(c.bytes);
        std::unique_ptr<TMainForm> form;
        {
            const WarningLog warnings;
            form = Start();
            ASSERT_EQ(WarningLog::Lines().size(), 1);
            // The single warning names the refused file and the reason.
            EXPECT_TRUE(WarningLog::Lines()[0].contains(path));
            EXPECT_TRUE(WarningLog::Lines()[0].contains(QString::fromUtf8(c.reason)))
                << WarningLog::Lines()[0].toStdString();
        }
        EXPECT_EQ(form->FSettings, kDefaults);
        EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
        form->FSettings.DarkTheme = true;
        End(form);
        // The refused user file stays byte for byte, even though a setting changed. A refused
        // config.ini does not stop the user's file from being written.
        if (c.userFile) {
            EXPECT_EQ(ReadAll(SettingsPath()), c.bytes);
        } else {
            EXPECT_EQ(Saved().ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("1"));
        }
    }
}

// Only a language that was found goes into the user's file: a name from "config.ini" that names
// no language file is not carried into it, and one that the user's file holds stays there while
// its file is missing.
// A start after saves were cut off: the settings file that a rewrite in place left torn has its
// old content back before the settings are read, and the warning output says so; stale
// leftovers of killed saves go from the tool's folders, fresh ones and other files stay. Once
// the window is shown, and not before, one box says which file was put back and which file's
// old content waits for it to be there again, and where.
TEST_F(MainFormSettingsTest, AStartMendsWhatSavesCutOffLeft) {
    const kvxtest::TempDir stateDir;
    // Journals of interrupted saves go to the state folder, here a temporary one.
    const kvxtest::ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(stateDir.path()));
    // The old content has a long tail, so the shorter new content written over it leaves most of
    // the old bytes behind.
    const QByteArray old =
        "[SETTINGS]\r\nDarkTheme=1\r\n[COMMANDS]\r\nC01=" + QByteArray(5000, 'x') + "\r\n";
    const QByteArray next = "[SETTINGS]\r\nDarkTheme=0\r\n";
    const QString path = WriteSettings(old);
    {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QString reason;
        const std::optional<kvx::SaveJournal> journal =
            kvx::SaveJournal::Begin(path, fd, next, reason);
        ASSERT_TRUE(journal) << reason.toStdString();
        // Cut off after the new content was written, before the old tail was cut.
        ASSERT_EQ(::pwrite(fd, next.constData(), size_t(next.size()), 0), next.size());
        ::close(fd);
    }
    // A configuration file on a share that is not mounted at this start.
    const QString away = folders.programDir.write(QStringLiteral("share/unit.kvxx"), "old");
    {
        const int fd = ::open(QFile::encodeName(away).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        QString reason;
        const std::optional<kvx::SaveJournal> journal =
            kvx::SaveJournal::Begin(away, fd, "new", reason);
        ASSERT_TRUE(journal) << reason.toStdString();
        ::close(fd);
    }
    // Two journals now wait in the state folder.
    const QStringList waiting = QDir(kvx::GetStateFolder()).entryList(QDir::Files);
    ASSERT_EQ(waiting.size(), 2);
    ASSERT_TRUE(QFile::remove(away));
    const QString settingsFolder = QFileInfo(path).path();
    const QString programFolder = folders.programDir.path();
    // The two Stale files are backdated and use the tool's leftover name form, so they go. Fresh1
    // is recent and stays. aZ09xy is old, but its name has another form, so it stays too.
    const struct {
        QString path;
        bool old;
        bool stays;
    } leftovers[] = {
        {settingsFolder + QStringLiteral("/.Settings.ini.kvx7-Stale1"), true, false},
        {settingsFolder + QStringLiteral("/.Settings.ini.kvx7-Fresh1"), false, true},
        {programFolder + QStringLiteral("/.config.xml.kvx7-Stale2"), true, false},
        {programFolder + QStringLiteral("/.config.xml.aZ09xy"), true, true},
    };
    for (const auto& leftover : leftovers) {
        QFile file(leftover.path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Only the old leftovers are backdated; the others keep their creation time.
        if (leftover.old) {
            ASSERT_TRUE(file.setFileTime(kLongAgo, QFileDevice::FileModificationTime));
        }
    }

    std::unique_ptr<TMainForm> form;
    {
        const WarningLog warnings;
        form = Start();
        // Start writes one warning line naming the restored settings file.
        EXPECT_EQ(WarningLog::Lines().filter(path).size(), 1)
            << WarningLog::Lines().join(u'\n').toStdString();
    }
    // No box is shown before the window is.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The settings come from the restored old content, not the torn file: dark style and the
    // 5000-character command.
    EXPECT_TRUE(form->FSettings.DarkTheme);
    EXPECT_EQ(Items(form->edtTermCmd), QStringList({QString(5000, u'x')}));
    EXPECT_EQ(ReadAll(path), old);
    // The settings file's journal is used up, and only the away file's journal remains.
    const QStringList kept = QDir(kvx::GetStateFolder()).entryList(QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    for (const auto& leftover : leftovers)
        EXPECT_EQ(QFile::exists(leftover.path), leftover.stays) << leftover.path.toStdString();

    QStringList told;
    {
        // Records and accepts each message box that opens once the window shows.
        kvxtest::ModalWatcher<QMessageBox> watcher([&](QMessageBox& box) {
            told << box.text();
            box.accept();
        });
        Show(*form);
        QElapsedTimer waited;
        waited.start();
        // Polls every 10 ms, for up to 30 s, until the box has been seen.
        while (!watcher.seen() && waited.elapsed() < 30000)
            QTest::qWait(10);
    }
    ASSERT_EQ(told.size(), 1);
    // The one box names the restored file, the missing file and the path of its waiting journal.
    EXPECT_TRUE(told[0].contains(path)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(away)) << told[0].toStdString();
    EXPECT_TRUE(told[0].contains(kvx::StateFolderPath() + kept[0])) << told[0].toStdString();
    End(form);
}

TEST_F(MainFormSettingsTest, OnlyALanguageThatWasFoundIsWritten) {
    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "[English]\nLanguage=English\n");
    // A Language value of 100,000 characters that names no file.
    const QByteArray junk = "Language=" + QByteArray(100000, 'x') + '\n';
    const struct {
        const char* what;
        QByteArray config;
        QByteArray user;
        const char* saved;  // nullptr: no Language key
    } cases[] = {
        {"junk from config.ini", "[SETTINGS]\n" + junk, "", nullptr},
        {"a missing language of the user's file", "", "[SETTINGS]\nLanguage=German\nDarkTheme=0\n",
         "German"},
        {"a language found", "[SETTINGS]\nLanguage=English\n", "", "English"},
        {"the built-in one", "[SETTINGS]\nLanguage=russian\n", "", "russian"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(SettingsPath());
        // config.ini is written even when empty; the user's file is written only when the case has
        // one.
        WriteConfig(c.config);
        if (!c.user.isEmpty())
            WriteSettings(c.user);
        auto form = Start();
        form->FSettings.DarkTheme = true;  // something to save
        End(form);
        const IniFile saved = Saved();
        EXPECT_EQ(saved.ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("1"));
        // The key is present only when a value is expected. The junk from config.ini is dropped,
        // the user's German stays though no file exists for it, and "russian" keeps its letter
        // case.
        EXPECT_EQ(saved.ValueExists(u"SETTINGS", u"Language"), c.saved != nullptr);
        if (c.saved != nullptr) {
            EXPECT_EQ(saved.ReadString(u"SETTINGS", u"Language", {}), QLatin1String(c.saved));
        }
        // The 100,000-character junk never reached the file.
        EXPECT_LT(QFileInfo(SettingsPath()).size(), 1000);
    }
}

TEST_F(MainFormSettingsTest, ASettingsFileThatCannotBeReadIsNotReplaced) {
    // Something that is not a readable file stands in its place.
    ASSERT_TRUE(QDir().mkpath(SettingsPath()));
    auto form = Start();
    EXPECT_EQ(form->FSettings, kDefaults);
    form->FSettings.DarkTheme = true;
    End(form);
    // The folder still stands after the exit.
    EXPECT_TRUE(QFileInfo(SettingsPath()).isDir());
}

TEST_F(MainFormSettingsTest, TheSettingsActionDoesNothingWhileTheInterfaceIsLocked) {
    auto form = Start();
    const QColor marker(255, 0, 0);
    form->FBlueColor = marker;
    // While the interface is locked, the action must not open the dialog.
    form->FUILocked = true;
    {
        kvxtest::ModalWatcher<TfrmSettingsDlg> watcher(
            [](TfrmSettingsDlg& dialog) { dialog.reject(); });
        form->ActionSettings->trigger();  // the dialog runs modally: it would be over by now
        // Runs the queued events, so a dialog posted for later would have been seen.
        ASSERT_TRUE(kvxtest::RunQueued(*form));
        EXPECT_FALSE(watcher.seen());
    }
    // The marker colour stays, since no dialog ran.
    EXPECT_EQ(form->FBlueColor, marker);

    form->FUILocked = false;
    kvxtest::ModalWatcher<TfrmSettingsDlg> watcher(
        [](TfrmSettingsDlg& dialog) { dialog.reject(); });
    form->ActionSettings->trigger();
    // The dialog ran and was cancelled, yet the colour was set again from the current style,
    // replacing the marker.
    EXPECT_TRUE(watcher.seen());
    EXPECT_EQ(form->FBlueColor, kBlue);
}

TEST_F(MainFormSettingsTest, OkInTheSettingsDialogRelocalisesAndRecolours) {
    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "\xEF\xBB\xBF[English]\nLanguage=English\nAppTitle=KVX Lite setup\n"
                             "Version=Version\n");
    auto form = Start();
    kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([](TfrmSettingsDlg& dialog) {
        const int english = dialog.cbLanguage->findText(QStringLiteral("English"));
        dialog.cbLanguage->setCurrentIndex(english);
        // setCurrentIndex does not emit activated, which Qt sends only for a user's choice, so the
        // signal is emitted by hand.
        emit dialog.cbLanguage->activated(english);
        dialog.chkDarkTheme->click();
        // CheckBox1 turns DefaultOnConnect off, as the expected settings show.
        dialog.CheckBox1->click();
        dialog.btnOK->click();
    });
    form->ActionSettings->trigger();
    ASSERT_TRUE(watcher.seen());
    EXPECT_EQ(form->FSettings, (TSettings{QStringLiteral("English"), true, false}));
    // The title is built from the English file's AppTitle and Version texts.
    EXPECT_TRUE(form->windowTitle().startsWith(QStringLiteral("KVX Lite setup, Version: ")));
    EXPECT_EQ(form->FBlueColor, kLime);
    ExpectPaneColours(*form, kvx::CarbonPalette());
}

TEST_F(MainFormSettingsTest, ServiceLogTextWrittenInOneStyleReadsInTheOther) {
    auto form = Start();
    const QPalette light = QApplication::palette(form->reUpdateLog);
    ExpectPaneColours(*form, light);
    form->reUpdateLog->append(QStringLiteral("Ordinary line"));
    QTextCharFormat accent;
    accent.setForeground(form->FBlueColor);
    QTextCursor end(form->reUpdateLog->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("Accent"), accent);

    // Two rounds: first to dark, then back to light.
    for (bool dark : {true, false}) {
        SCOPED_TRACE(dark);
        kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([](TfrmSettingsDlg& dialog) {
            dialog.chkDarkTheme->click();
            dialog.btnOK->click();
        });
        form->ActionSettings->trigger();
        ASSERT_TRUE(watcher.seen());
        ExpectPaneColours(*form, dark ? kvx::CarbonPalette() : light);
        const QTextBlock first = form->reUpdateLog->document()->firstBlock();
        // The plain line still has no colour of its own, so it follows the new palette.
        EXPECT_FALSE(
            first.begin().fragment().charFormat().hasProperty(QTextFormat::ForegroundBrush));
        // The accent keeps the colour it was written in.
        const QTextFragment last = (--form->reUpdateLog->document()->lastBlock().end()).fragment();
        EXPECT_EQ(last.text(), QStringLiteral("Accent"));
        EXPECT_EQ(last.charFormat().foreground().color(), kBlue);
    }
}

TEST_F(MainFormSettingsTest, ADarkStyleTickedThenCancelledLastsForThisRunOnly) {
    auto form = Start();
    const QString title = form->windowTitle();
    kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([](TfrmSettingsDlg& dialog) {
        dialog.chkDarkTheme->click();
        dialog.btnCancel->click();
    });
    form->ActionSettings->trigger();
    ASSERT_TRUE(watcher.seen());
    EXPECT_EQ(form->FSettings, kDefaults);
    EXPECT_EQ(form->windowTitle(), title);
    // The dark style lasts for this run, though Cancel kept the settings.
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
    EXPECT_EQ(form->FBlueColor, kLime);
    End(form);
    // The saved file keeps the light style.
    EXPECT_EQ(Saved().ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("0"));

    form = Start();
    // The next run starts in the start style with the light accent colour.
    EXPECT_EQ(kvx::ActiveStyleName(), kvx::StartStyleName);
    EXPECT_EQ(form->FBlueColor, kBlue);
}

TEST_F(MainFormSettingsTest, TheTerminalPageHoldsTheViewAndTheCommandLineBelowIt) {
    auto form = Start();
    QComboBox* history = form->edtTermCmd;
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("edtTermCmd")), history);
    EXPECT_TRUE(form->tsTerminal->isAncestorOf(history));
    EXPECT_TRUE(form->tsTerminal->isAncestorOf(form->mmoTerm));
    EXPECT_EQ(form->mmoTerm->objectName(), QStringLiteral("mmoTerm"));
    EXPECT_TRUE(form->mmoTerm->isReadOnly());
    EXPECT_EQ(form->mmoTerm->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_TRUE(history->isEditable());
    // The history holds at most kTermHistoryMax entries.
    EXPECT_EQ(history->maxCount(), kvx::kTermHistoryMax);
    // Typing alone never adds to the history.
    EXPECT_EQ(history->insertPolicy(), QComboBox::NoInsert);

    form->PageControl1->setCurrentWidget(form->tsTerminal);
    Show(*form);
    const QRect view = form->mmoTerm->geometry();
    const QRect line = history->geometry();
    // The command line lies below the view, which is more than ten times as tall.
    EXPECT_GE(line.top(), view.bottom());
    EXPECT_GT(view.height(), 10 * line.height());
    EXPECT_GT(line.width(), form->tsTerminal->width() / 2);
}

}  // namespace
