// The contents of "config.ini" and "Settings.ini", the per-user folder and the fitting of a
// window into a work area.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "storage/Folders.h"
#include "support/TempDir.h"
#include "ui/SettingsFiles.h"

namespace {

using kvx::IniFile;
using kvx::TSettings;

// The same values as the dialog tests' stored settings: Russian, light style, reset on connect.
const TSettings kDefaults{
    .Language = QStringLiteral("Russian"), .DarkTheme = false, .DefaultOnConnect = true};

// ReadSettingsSection takes a parsed IniFile and the fallback settings. It replaces a field only
// when its key is present in SETTINGS and its value is usable. For example, "yes" and "off" leave
// both booleans at their defaults, while "0x1" is read as the non-zero integer 1.
TEST(SettingsSection, ReadsEachKeyOrKeepsItsDefault) {
    const struct {
        const char* text;
        TSettings expected;
    } cases[] = {
        {"", kDefaults},
        {"[SETTINGS]\nLanguage=English\nDefaultOnConnect=0\nDarkTheme=1\n",
         {QStringLiteral("English"), true, false}},
        // Names compare without regard to case; the value keeps its own.
        {"[settings]\nlanguage=english\ndarktheme=1\n", {QStringLiteral("english"), true, true}},
        // Any non-zero integer is true; anything else keeps the default.
        {"[SETTINGS]\nDarkTheme=2\nDefaultOnConnect=-1\n", {QStringLiteral("Russian"), true, true}},
        {"[SETTINGS]\nDarkTheme=yes\nDefaultOnConnect=off\n", kDefaults},
        {"[SETTINGS]\nDarkTheme=0x1\n", {QStringLiteral("Russian"), true, true}},
        // A key that is present but empty gives the empty text.
        {"[SETTINGS]\nLanguage=\n", {QString(), false, true}},
        {"[OTHER]\nLanguage=English\n", kDefaults},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(kvx::ReadSettingsSection(IniFile::FromText(QString::fromUtf8(c.text)), kDefaults),
                  c.expected);
    }
}

// Layering: the user file is read with the config file's result as its defaults. Only DarkTheme is
// overridden, so English and reset off come through from config.ini.
TEST(SettingsSection, LaterFileOverridesOnlyTheKeysItHas) {
    const IniFile config =
        IniFile::FromText(u"[SETTINGS]\nLanguage=English\nDefaultOnConnect=0\nDarkTheme=1\n");
    const IniFile user = IniFile::FromText(u"[SETTINGS]\nDarkTheme=0\n");
    const TSettings fromConfig = kvx::ReadSettingsSection(config, kDefaults);
    EXPECT_EQ(kvx::ReadSettingsSection(user, fromConfig),
              (TSettings{QStringLiteral("English"), false, false}));
}

// Equality compares Language with case, so "russian" differs from "Russian".
TEST(SettingsSection, EqualityComparesTheLanguageExactly) {
    TSettings other = kDefaults;
    EXPECT_TRUE(other == kDefaults);
    other.Language = QStringLiteral("russian");
    EXPECT_TRUE(other != kDefaults);
}

// In a fresh file, sections appear in the order written, SETTINGS keys in the order Language,
// DefaultOnConnect, DarkTheme, and bounds as Top, Left, Width, Height. Output puts a blank line
// between sections, and QRect(-1200, 40, ...) is stored as Left=-1200, Top=40.
TEST(SettingsWrite, KeysInTheirOrderAndExistingOnesUpdatedInPlace) {
    IniFile ini;
    kvx::WriteSettingsSection(ini, {QStringLiteral("English"), true, false});
    kvx::WriteWindowBounds(ini, QRect(-1200, 40, 934, 773));
    EXPECT_EQ(ini.ToText(),
              QStringLiteral("[SETTINGS]\nLanguage=English\nDefaultOnConnect=0\nDarkTheme=1\n\n"
                             "[APPLICATION]\nTop=40\nLeft=-1200\nWidth=934\nHeight=773\n"));

    // Other sections and keys of the file stay where they were.
    IniFile existing = IniFile::FromText(u"[Mine]\nx=1\n[SETTINGS]\nLanguage=Russian\nExtra=2\n");
    // Language is updated in place, keeping its spot before Extra, which is preserved. The keys
    // missing from the file are appended after Extra.
    kvx::WriteSettingsSection(existing, kDefaults);
    EXPECT_EQ(existing.ToText(),
              QStringLiteral("[Mine]\nx=1\n\n[SETTINGS]\nLanguage=Russian\nExtra=2\n"
                             "DefaultOnConnect=1\nDarkTheme=0\n"));
}

// ReadWindowBounds returns a rectangle only when all four keys parse as integers, the width and
// height are at least 1, and Top and Left are below 2147483647. Otherwise it returns nothing. In
// the clamped case, Top and Left are limited to ±(1 << 27), which is 134217728, and the sizes to
// 16777215.
TEST(WindowBounds, IncompleteBoundsAreIgnoredAsAWhole) {
    const struct {
        const char* text;
        std::optional<QRect> expected;
    } cases[] = {
        {"Top=10\nLeft=20\nWidth=934\nHeight=773", QRect(20, 10, 934, 773)},
        {"Top=-300\nLeft=-1900\nWidth=1\nHeight=1", QRect(-1900, -300, 1, 1)},
        {"", std::nullopt},
        {"Left=20\nWidth=934\nHeight=773", std::nullopt},
        {"Top=10\nWidth=934\nHeight=773", std::nullopt},
        {"Top=2147483647\nLeft=20\nWidth=934\nHeight=773", std::nullopt},
        {"Top=10\nLeft=2147483647\nWidth=934\nHeight=773", std::nullopt},
        {"Top=10\nLeft=20\nWidth=0\nHeight=773", std::nullopt},
        {"Top=10\nLeft=20\nWidth=934\nHeight=-773", std::nullopt},
        {"Top=10\nLeft=20\nWidth=-934\nHeight=-773", std::nullopt},
        {"Top=ten\nLeft=20\nWidth=934\nHeight=773", std::nullopt},
        {"Top=10\nLeft=20\nWidth=934\nHeight=99999999999", std::nullopt},
        // Numbers that fit but no window can have are clamped, so nothing overflows later.
        {"Top=2147483646\nLeft=-2147483648\nWidth=2147483647\nHeight=2147483646",
         QRect(-(1 << 27), 1 << 27, 16777215, 16777215)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Each case body is placed under an [APPLICATION] header.
        const IniFile ini =
            IniFile::FromText(QStringLiteral("[APPLICATION]\n") + QString::fromUtf8(c.text));
        EXPECT_EQ(kvx::ReadWindowBounds(ini), c.expected);
    }
}

// The file has C01 to C30 with C03 absent and C04 empty, plus an unpadded C1. arg(n, 2, 10, '0')
// pads to two digits, so 5 becomes "05". The result must be the 18 values from C01 to C20 other
// than 3 and 4; C1 is not one of the keys read.
TEST(CommandHistory, ReadsTheNonEmptyValuesOfC01ToC20) {
    QString text = QStringLiteral("[COMMANDS]\n");
    for (int n = 1; n <= 30; ++n) {
        if (n != 3 && n != 4)  // a gap, and an empty value below
            text += QStringLiteral("C%1=cmd %2\n").arg(n, 2, 10, QLatin1Char('0')).arg(n);
    }
    text += QStringLiteral("C04=\nC1=no leading zero\n");
    const QStringList history = kvx::ReadCommandHistory(IniFile::FromText(text));
    QStringList expected;
    for (int n = 1; n <= 20; ++n) {
        if (n != 3 && n != 4)
            expected << QStringLiteral("cmd %1").arg(n);
    }
    EXPECT_EQ(history, expected);
    EXPECT_TRUE(kvx::ReadCommandHistory(IniFile()).isEmpty());
}

// Writing drops every old COMMANDS key, including C45, and writes one key per command, C01 to C30
// for 30 commands. Sections() then lists SETTINGS before COMMANDS, so the rewritten section comes
// last.
TEST(CommandHistory, WritingReplacesTheWholeSection) {
    IniFile ini =
        IniFile::FromText(u"[COMMANDS]\nC01=old\nC45=older\n[SETTINGS]\nLanguage=Russian\n");
    QStringList commands;
    for (int n = 1; n <= 30; ++n)
        commands << QStringLiteral("pget c=%1").arg(n);
    kvx::WriteCommandHistory(ini, commands);

    QStringList keys;
    for (int n = 1; n <= 30; ++n)
        keys << QStringLiteral("C%1").arg(n, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(ini.Keys(u"COMMANDS"), keys);
    EXPECT_EQ(ini.ReadString(u"COMMANDS", u"C30", {}), QStringLiteral("pget c=30"));
    EXPECT_EQ(ini.Sections(), QStringList({"SETTINGS", "COMMANDS"}));
    // Written 30, read back the first 20.
    EXPECT_EQ(kvx::ReadCommandHistory(IniFile::FromText(ini.ToText())), commands.mid(0, 20));

    // A line break cannot reach the file, where it would start a line of its own.
    kvx::WriteCommandHistory(ini, {QStringLiteral("a\r\n[EVIL]\nb=c")});
    const IniFile reread = IniFile::FromText(ini.ToText());
    EXPECT_FALSE(reread.SectionExists(u"EVIL"));
    EXPECT_EQ(reread.Keys(u"COMMANDS"), QStringList({"C01"}));

    // An empty list leaves no command keys at all.
    kvx::WriteCommandHistory(ini, {});
    EXPECT_FALSE(ini.ValueExists(u"COMMANDS", u"C01"));
}

// A rectangle that sticks out is moved back inside along that axis, and one larger than the area
// is shrunk to it and placed at its top-left. For example, past the right edge gives 1920 - 934 =
// 986, below the bottom gives 1040 - 773 = 267, and the secondary monitor's right limit gives 1920
// + 1280 - 934 = 2266. An empty work area leaves the rectangle untouched.
TEST(FitRectToWorkArea, MovesAndShrinksIntoTheWorkArea) {
    const QRect work(0, 0, 1920, 1040);          // one monitor, task bar at the bottom
    const QRect topPanel(0, 32, 1920, 1048);     // a panel along the top
    const QRect secondary(1920, 0, 1280, 1024);  // a monitor right of the primary one
    const struct {
        const char* what;
        QRect bounds;
        QRect workArea;
        QRect expected;
    } cases[] = {
        {"inside", QRect(100, 100, 934, 773), work, QRect(100, 100, 934, 773)},
        {"touching every edge", QRect(0, 0, 1920, 1040), work, QRect(0, 0, 1920, 1040)},
        {"past the right edge", QRect(1500, 100, 934, 773), work, QRect(986, 100, 934, 773)},
        {"below the bottom", QRect(100, 900, 934, 773), work, QRect(100, 267, 934, 773)},
        {"left of the left edge", QRect(-50, 100, 934, 773), work, QRect(0, 100, 934, 773)},
        {"above the top panel", QRect(100, 0, 934, 773), topPanel, QRect(100, 32, 934, 773)},
        {"on a monitor that is gone, right", QRect(2500, 200, 934, 773), work,
         QRect(986, 200, 934, 773)},
        {"on a monitor that is gone, left", QRect(-1700, -400, 934, 773), work,
         QRect(0, 0, 934, 773)},
        {"far below and right", QRect(50000, 90000, 934, 773), work, QRect(986, 267, 934, 773)},
        {"larger than the work area", QRect(300, 200, 2500, 1400), work, QRect(0, 0, 1920, 1040)},
        {"wider only", QRect(-10, 100, 2000, 500), work, QRect(0, 100, 1920, 500)},
        {"larger, under a top panel", QRect(0, 0, 2000, 1200), topPanel, QRect(0, 32, 1920, 1048)},
        {"on the secondary monitor", QRect(2000, 100, 934, 773), secondary,
         QRect(2000, 100, 934, 773)},
        {"past the secondary's right edge", QRect(3000, 100, 934, 773), secondary,
         QRect(2266, 100, 934, 773)},
        {"clamped stored bounds", QRect(1 << 27, 1 << 27, 16777215, 16777215), work, work},
        {"no work area", QRect(5, 5, 10, 10), QRect(), QRect(5, 5, 10, 10)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kvx::FitRectToWorkArea(c.bounds, c.workArea), c.expected);
    }
}

// Sets environment variables for the life of a test and puts the old values back.
class EnvironmentTest : public ::testing::Test {
protected:
    // Records the value the variable had, or that it was unset, before overwriting it. Each call
    // adds a record, even for a name already set in this test.
    void Set(const char* name, const QByteArray& value) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt);
        qputenv(name, value);
    }
    void Unset(const char* name) {
        saved_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                      ? std::optional<QByteArray>(qgetenv(name))
                                      : std::nullopt);
        qunsetenv(name);
    }
    // Restores in reverse order, so for a name set several times, the earliest record, the value
    // from before the test, is applied last.
    void TearDown() override {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second)
                qputenv(it->first, *it->second);
            else
                qunsetenv(it->first);
        }
    }

    // A temporary folder per test, used as HOME or under XDG_CONFIG_HOME.
    kvxtest::TempDir dir;

private:
    // The names are stored as pointers, so callers pass string literals that outlive the test.
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST_F(EnvironmentTest, SettingsFolderIsCreatedUnderTheConfigHome) {
    // The trailing slash in the variable is not doubled in the result, which itself always ends
    // with a slash.
    Set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config/")));
    const QString expected = dir.path() + QStringLiteral("/config/Ulmora/KVX7/");
    EXPECT_EQ(kvx::GetSettingsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());

    // Created again each time it is asked for.
    ASSERT_TRUE(QDir(dir.path() + QStringLiteral("/config")).removeRecursively());
    EXPECT_EQ(kvx::GetSettingsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
}

// An empty or relative XDG_CONFIG_HOME is ignored in favour of HOME/.config, the same place used
// when the variable is unset. No "relative" folder may appear under the temporary folder.
TEST_F(EnvironmentTest, WithoutAnAbsoluteConfigHomeTheFolderIsUnderHome) {
    Set("HOME", QFile::encodeName(dir.path()));
    const QString expected = dir.path() + QStringLiteral("/.config/Ulmora/KVX7/");
    for (const char* configHome : {"", "relative/config"}) {
        SCOPED_TRACE(configHome);
        Set("XDG_CONFIG_HOME", configHome);
        EXPECT_EQ(kvx::GetSettingsFolder(), expected);
    }
    Unset("XDG_CONFIG_HOME");
    EXPECT_EQ(kvx::GetSpecialFolder(kvx::SpecialFolder::AppData),
              dir.path() + QStringLiteral("/.config"));
    EXPECT_EQ(kvx::GetSettingsFolder(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/relative")));
}

// A plain file sits at config/Ulmora, so KVX7 cannot be created below it. The path is still
// returned, and the file is left as it was.
TEST_F(EnvironmentTest, AFolderThatCannotBeCreatedStillGivesItsPath) {
    // A file where a folder should be: nothing can be created below it.
    const QString blocker = dir.write(QStringLiteral("config/Ulmora"), "not a folder");
    Set("XDG_CONFIG_HOME", QFile::encodeName(dir.path() + QStringLiteral("/config")));
    EXPECT_EQ(kvx::GetSettingsFolder(), dir.path() + QStringLiteral("/config/Ulmora/KVX7/"));
    EXPECT_TRUE(QFileInfo(blocker).isFile());
}

}  // namespace
