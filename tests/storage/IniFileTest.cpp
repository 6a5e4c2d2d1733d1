/*
 * Exercises kvx::IniFile from outside: parsing text or bytes into sections and keys matched
 * regardless of case, reading strings, integers and booleans with defaults, writing values while
 * keeping order and hand-written lines, and loading and saving files under IniLimits. Each test
 * builds an IniFile with FromText, FromBytes or LoadFile, changes it with the Write and Erase
 * calls, and judges it by the Read calls, ToText or the bytes left on disk. The save tests leave
 * an old file in place, make the save fail in some way, and check that the old bytes survive; the
 * last group checks the mode bits and owner a rewrite keeps.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <optional>
#include <random>

#include "storage/IniFile.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/TempDir.h"

namespace {

using kvx::IniFile;

// Bounds that no file of these tests comes near.
constexpr kvx::IniLimits kRoomy{.maxBytes = 1 << 20, .maxSections = 1000, .maxLines = 10000};

// Gives an empty array when the file cannot be opened, so a missing file and an empty one compare
// alike.
QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixed seed yields the same bytes on every run, so a failure repeats. With an alphabet, each
// byte is alphabet[r % size]; for example, alphabet "xy" and r = 7 give 'y'. Without one, each
// byte is the low eight bits of r.
QByteArray RandomBytes(qsizetype size, QByteArrayView alphabet = {}) {
    std::mt19937 random(20240611);
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& b : bytes) {
        const auto r = random();
        b = alphabet.isEmpty() ? static_cast<char>(r & 0xFF)
                               : alphabet[static_cast<qsizetype>(r % quint32(alphabet.size()))];
    }
    return bytes;
}

// Each line exercises one parsing rule: a key before any section, padded key and value, a comment,
// a repeated key in other case, a value holding '=', lines with no '=' or no key, the same section
// reopened as "[ main ]", an empty value, and non-ASCII names.
const QString kSample = QStringLiteral(
    "orphan=before any section\n"
    "[Main]\n"
    "  Name =  Alpha  \n"
    "; Comment=ignored\n"
    "name=second occurrence\n"
    "Path=a=b=c\n"
    "no equals sign\n"
    "=no key\n"
    "[ main ]\n"
    "Extra=merged\n"
    "Name=third occurrence\n"
    "[Other]\n"
    "Empty=\n"
    "[Язык]\n"
    "Ключ=значение\n");

// Name appears three times under Main, yet the expected value is the first one, "Alpha", with the
// spaces around key and value dropped.
TEST(IniFileRead, FollowsTheLineRules) {
    const IniFile ini = IniFile::FromText(kSample);
    const struct {
        const char* section;
        const char* key;
        std::optional<QString> expected;  // nothing: the key is absent
    } cases[] = {
        {"MAIN", "NAME", QStringLiteral("Alpha")},
        {"main", "path", QStringLiteral("a=b=c")},
        {"Main", "Extra", QStringLiteral("merged")},
        {"Other", "Empty", QString()},
        {"ЯЗЫК", "КЛЮЧ", QString::fromUtf8("значение")},
        {"Main", "; Comment", std::nullopt},
        {"Main", "no equals sign", std::nullopt},
        {"Main", "", std::nullopt},
        {"", "orphan", std::nullopt},
        {"Main", "orphan", std::nullopt},
        {"Missing", "Name", std::nullopt},
    };
    // ValueExists must agree with whether a value is expected. "<def>" equals no expected value,
    // so a default returned by mistake shows; Other/Empty must come back as an empty string, not
    // as the default.
    for (const auto& c : cases) {
        const QString section = QString::fromUtf8(c.section);
        const QString key = QString::fromUtf8(c.key);
        SCOPED_TRACE(QStringLiteral("%1/%2").arg(section, key).toStdString());
        EXPECT_EQ(ini.ValueExists(section, key), c.expected.has_value());
        EXPECT_EQ(ini.ReadString(section, key, QStringLiteral("<def>")),
                  c.expected.value_or(QStringLiteral("<def>")));
    }
    // Sections keep the first spelling and the order of first appearance: "[ main ]" merges into
    // Main and adds no entry. Keys lists Name, Path, Extra, so neither the repeated name nor the
    // lines without a key add one.
    EXPECT_EQ(ini.Sections(), QStringList({"Main", "Other", QString::fromUtf8("Язык")}));
    EXPECT_EQ(ini.Keys(u"MAIN"), QStringList({"Name", "Path", "Extra"}));
    EXPECT_TRUE(ini.SectionExists(u"other"));
    // A key before any section forms no section of its own.
    EXPECT_FALSE(ini.SectionExists(u"orphan"));
}

// Every line end must give the same two sections and values. The mixed case also holds blank lines
// made of "\r\n" and "\n\r", and a last line with no end that must still be read.
TEST(IniFileRead, AcceptsEveryLineEnd) {
    const struct {
        const char* name;
        QString text;
    } cases[] = {
        {"LF", QStringLiteral("[A]\nx=1\n[B]\ny=2\n")},
        {"CR LF", QStringLiteral("[A]\r\nx=1\r\n[B]\r\ny=2\r\n")},
        {"CR only", QStringLiteral("[A]\rx=1\r[B]\ry=2\r")},
        {"mixed, no final line end", QStringLiteral("[A]\r\n\r\nx=1\r[B]\n\ry=2")},
    };
    for (const auto& c : cases) {
        const IniFile ini = IniFile::FromText(c.text);
        EXPECT_EQ(ini.Sections(), QStringList({"A", "B"})) << c.name;
        EXPECT_EQ(ini.ReadString(u"A", u"x", {}), QStringLiteral("1")) << c.name;
        EXPECT_EQ(ini.ReadString(u"B", u"y", {}), QStringLiteral("2")) << c.name;
    }
}

TEST(IniFileRead, KeepsNulCharactersAndSurvivesGarbage) {
    // The size 13 is passed explicitly because construction from a plain char pointer would stop
    // at the first NUL; the value "v\0w" must come back whole, three characters long.
    const IniFile withNul = IniFile::FromBytes(QByteArray("[A]\nk=v\0w\n\0\0\n", 13));
    EXPECT_EQ(withNul.ReadString(u"A", u"k", {}), QString::fromUtf16(u"v\0w", 3));

    // Garbage made of the characters the parser cares about gives many short lines, sections
    // and keys; random bytes give long lines. Neither may crash.
    for (const QByteArray& garbage :
         {RandomBytes(1 << 20, "[]=;\r\n \0xy"), RandomBytes(1 << 20)}) {
        // Parsing must finish without crashing and without inventing a key that no input spelled
        // out.
        const IniFile ini = IniFile::FromBytes(garbage);
        EXPECT_FALSE(ini.ValueExists(u"German", u"Language"));
    }

    // One line a megabyte long, and the same section repeated many times.
    EXPECT_TRUE(IniFile::FromText(QString(1 << 20, u'[')).Sections().isEmpty());
    // 100000 copies of "[a]\nk=x" all merge into section A, and k keeps "first": a later duplicate
    // never replaces the first value.
    const QString repeated =
        QStringLiteral("[A]\nk=first\n") + QStringLiteral("[a]\nk=x\n").repeated(100000);
    const IniFile merged = IniFile::FromText(repeated);
    EXPECT_EQ(merged.Sections(), QStringList({"A"}));
    EXPECT_EQ(merged.ReadString(u"A", u"K", {}), QStringLiteral("first"));
}

// The cases accept an optional sign, decimal digits, or hex after "0x", "0X" or "$". "0xFFFFFFFF"
// reads as -1, so 32 hex bits wrap into a negative int. "0x100000000", decimal 2147483648,
// trailing characters and an empty value give the default -99. The minimum is written as
// -2147483647 - 1 because 2147483648 does not fit an int literal.
TEST(IniFileRead, ReadIntegerTakesDecimalAndHexadecimal) {
    const struct {
        const char* value;
        int expected;
    } cases[] = {
        {"42", 42},
        {"-17", -17},
        {"+5", 5},
        {"0x1F", 31},
        {"0X1f", 31},
        {"$ff", 255},
        {"-0x10", -16},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483647 - 1},
        {"0xFFFFFFFF", -1},
        {"2147483648", -99},
        {"-2147483649", -99},
        {"0x100000000", -99},
        {"99999999999999999999", -99},
        {"12abc", -99},
        {"1 2", -99},
        {"1.5", -99},
        {"abc", -99},
        {"0x", -99},
        {"-", -99},
        {"", -99},
        {"0x1G", -99},
        {"١٢", -99},  // Arabic-Indic digits are not numbers here
    };
    for (const auto& c : cases) {
        // The value is written under "S"/"K" and read back under "s"/"k", so each case also checks
        // lookup regardless of case.
        IniFile ini;
        ini.WriteString(u"S", u"K", QString::fromUtf8(c.value));
        EXPECT_EQ(ini.ReadInteger(u"s", u"k", -99), c.expected) << c.value;
    }
    // A fresh IniFile has no sections, so the default 7 comes back.
    EXPECT_EQ(IniFile().ReadInteger(u"S", u"K", 7), 7);
}

// Any nonzero integer reads as true and zero as false. Text that is no integer gives the default:
// "yes" with default true gives true, and "true" with default false gives false. An empty value
// gives the default too.
TEST(IniFileRead, ReadBoolIsAnyNonZeroInteger) {
    const struct {
        const char* value;
        bool def;
        bool expected;
    } cases[] = {
        {"1", false, true},  {"0", true, false},   {"2", false, true},
        {"-1", false, true}, {"0x0", true, false}, {"true", false, false},
        {"yes", true, true}, {"", true, true},     {"", false, false},
    };
    for (const auto& c : cases) {
        IniFile ini;
        ini.WriteString(u"S", u"K", QString::fromUtf8(c.value));
        EXPECT_EQ(ini.ReadBool(u"S", u"K", c.def), c.expected) << '"' << c.value << "\" " << c.def;
    }
}

// A missing path and a folder both give an empty optional, while an empty file loads as an IniFile
// with no sections.
TEST(IniFileRead, LoadFileFailsOnlyWhenTheFileCannotBeRead) {
    const kvxtest::TempDir dir;
    EXPECT_FALSE(IniFile::LoadFile(dir.file("missing.ini"), kRoomy));
    EXPECT_FALSE(IniFile::LoadFile(dir.path(), kRoomy));
    const auto empty = IniFile::LoadFile(dir.write("empty.ini", {}), kRoomy);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->Sections().isEmpty());
}

// Writing "A1" into "a" replaces a1 in place under its existing spelling. New keys go to the end
// of their section and the new section C to the end of the text. ToText puts one blank line
// between sections.
TEST(IniFileWrite, KeepsOrderAndReplacesInPlace) {
    IniFile ini = IniFile::FromText(u"[B]\nb1=1\n[A]\na1=1\na2=2\n");
    ini.WriteString(u"a", u"A1", QStringLiteral("new"));
    ini.WriteString(u"A", u"a3", QStringLiteral("3"));
    ini.WriteInteger(u"C", u"Top", -5);
    ini.WriteBool(u"C", u"Dark", true);
    ini.WriteBool(u"C", u"Light", false);
    EXPECT_EQ(ini.ToText(), QStringLiteral("[B]\nb1=1\n\n"
                                           "[A]\na1=new\na2=2\na3=3\n\n"
                                           "[C]\nTop=-5\nDark=1\nLight=0\n"));
}

// Comments, a line without '=', the key before any section and the repeated key are written back
// as they stood. Only the first DarkTheme changes, and Language goes after the section's last
// line.
TEST(IniFileWrite, HandWrittenLinesSurviveARewrite) {
    IniFile ini = IniFile::FromText(
        u"; written by the fitter\norphan=1\n\n"
        u"[SETTINGS]\n; keep the dark style\nDarkTheme=1\n"
        u"just a note\ndarktheme=0\n");
    EXPECT_EQ(ini.Keys(u"settings"), QStringList({"DarkTheme"}));
    EXPECT_EQ(ini.ReadString(u"SETTINGS", u"DarkTheme", {}), QStringLiteral("1"));
    ini.WriteString(u"SETTINGS", u"DarkTheme", QStringLiteral("0"));
    ini.WriteString(u"SETTINGS", u"Language", QStringLiteral("English"));
    EXPECT_EQ(ini.ToText(), QStringLiteral("; written by the fitter\norphan=1\n\n"
                                           "[SETTINGS]\n; keep the dark style\nDarkTheme=0\n"
                                           "just a note\ndarktheme=0\nLanguage=English\n"));
}

// Erasing "COMMANDS" removes Commands regardless of case, and erasing a missing section changes
// nothing. A later write makes Commands anew at the end.
TEST(IniFileWrite, EraseSectionKeepsTheOthersReachable) {
    IniFile ini = IniFile::FromText(u"[A]\na=1\n[Commands]\nC01=x\nC02=y\n[B]\nb=2\n");
    ini.EraseSection(u"COMMANDS");
    ini.EraseSection(u"Missing");
    EXPECT_EQ(ini.Sections(), QStringList({"A", "B"}));
    EXPECT_EQ(ini.ReadString(u"B", u"b", {}), QStringLiteral("2"));
    EXPECT_FALSE(ini.SectionExists(u"Commands"));

    ini.WriteString(u"Commands", u"C01", QStringLiteral("z"));
    EXPECT_EQ(ini.Keys(u"commands"), QStringList({"C01"}));
    EXPECT_EQ(ini.Sections(), QStringList({"A", "B", "Commands"}));
}

// SaveFile starts the file with the UTF-8 byte order mark, and the reloaded text is identical,
// including the non-ASCII value.
TEST(IniFileWrite, SavedFileReadsBackTheSame) {
    const kvxtest::TempDir dir;
    IniFile ini = IniFile::FromText(kSample);
    ini.WriteString(u"SETTINGS", u"Language", QString::fromUtf8("Українська"));
    const QString path = dir.file("Settings.ini");
    ASSERT_TRUE(ini.SaveFile(path));

    const QByteArray bytes = ReadAll(path);
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
    const auto loaded = IniFile::LoadFile(path, kRoomy);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->ToText(), ini.ToText());
    EXPECT_EQ(loaded->ReadString(u"settings", u"language", {}), QString::fromUtf8("Українська"));
}

// The limits are 1024 bytes, 2 sections and 3 lines. The first case passes with 2 headers and 3
// values, so headers and blank lines are not counted as lines. "values and kept lines" has a=1, a
// comment, a line without '=' and b=2, which makes 4 lines and is refused. A repeated [a] counts
// as one section.
TEST(IniFileLimits, AFileBeyondABoundIsRefusedWithTheReason) {
    const kvxtest::TempDir dir;
    const kvx::IniLimits limits{.maxBytes = 1024, .maxSections = 2, .maxLines = 3};
    const struct {
        const char* what;
        QByteArray bytes;
        const char* reason;  // empty: read
    } cases[] = {
        {"at every bound", "[A]\na=1\n[B]\nb=2\n\n\nc=3\n", ""},
        {"a repeated section counts once", "[A]\n[B]\n[a]\nx=1\n", ""},
        {"bytes", QByteArray(1025, ';'), "Размер файла больше 1 КБ"},
        {"sections", "[A]\n[B]\n[C]\n", "more than 2 sections"},
        {"values and kept lines", "[A]\na=1\n;comment\nno value\nb=2\n", "more than 3 lines"},
        {"lines before any section", ";1\n;2\n;3\n;4\n", "more than 3 lines"},
        {"repeated keys", "[A]\na=1\na=2\na=3\na=4\n", "more than 3 lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QString reason;
        const auto ini = IniFile::LoadFile(dir.write("file.ini", c.bytes), limits, &reason);
        // An empty reason marks a case that must load; its first character is tested for zero.
        EXPECT_EQ(ini.has_value(), *c.reason == 0);
        EXPECT_EQ(reason, QString::fromUtf8(c.reason));
    }
    // A file that is not a regular file and never ends, and one that is not there.
    QString reason;
    // /dev/zero is no regular file and never ends, and it must be refused with the given reason.
    EXPECT_FALSE(IniFile::LoadFile(QStringLiteral("/dev/zero"), limits, &reason));
    EXPECT_EQ(reason, QStringLiteral("Это не обычный файл"));
    EXPECT_FALSE(IniFile::LoadFile(dir.file("none.ini"), limits, &reason));
    EXPECT_FALSE(reason.isEmpty());
}

// A save that fails part-way must leave the previous file as it was.
class IniFileSaveFailure : public ::testing::Test {
protected:
    // old begins with a byte order mark, as a saved file does. update holds 1000 keys, whose text
    // of about 8 KB is far past the 512-byte limit set in DiskFullWhileWriting.
    void SetUp() override {
        old = QByteArrayLiteral("\xEF\xBB\xBF[A]\nk=old\n");
        path = dir.write("folder/Settings.ini", old);
        for (int i = 0; i < 1000; ++i)
            update.WriteString(u"A", QStringLiteral("k%1").arg(i), QStringLiteral("new"));
    }
    kvxtest::TempDir dir;
    QByteArray old;
    QString path;
    IniFile update;
};

// A folder that takes no new file cannot hold a temporary one; the file the user may write is
// rewritten in place instead.
TEST_F(IniFileSaveFailure, FolderWithoutNewFilesGetsTheFileRewrittenInPlace) {
    const kvxtest::FolderWithoutNewFiles locked(dir.file("folder"));
    // Where the folder cannot be locked in this environment, the test is skipped rather than
    // failed.
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    EXPECT_TRUE(update.SaveFile(path));
    // The in-place rewrite must give the same bytes a normal save writes: the byte order mark,
    // then ToText in UTF-8.
    EXPECT_EQ(ReadAll(path), QByteArray("\xEF\xBB\xBF") + update.ToText().toUtf8());
}

TEST_F(IniFileSaveFailure, DiskFullWhileWriting) {
    // A file size limit makes the write fail after the first bytes, even for root.
    bool savedOk = true;
    {
        // The limit lives only inside the braces, so the reads and the listing below run without
        // it.
        const kvxtest::FileSizeLimit limit(512);
        ASSERT_TRUE(limit.ok());
        savedOk = update.SaveFile(path);
    }

    EXPECT_FALSE(savedOk);
    EXPECT_EQ(ReadAll(path), old);
    // Settings.ini is the only entry, hidden ones included, so the failed save left no temporary
    // file behind.
    EXPECT_EQ(QDir(dir.file("folder")).entryList(QDir::Files | QDir::Hidden),
              QStringList({"Settings.ini"}));
}

TEST_F(IniFileSaveFailure, MissingFolder) {
    // The save into a folder that does not exist fails, and the fixture's file beside it stays as
    // it was.
    EXPECT_FALSE(update.SaveFile(dir.file("folder") + QStringLiteral("/none/Settings.ini")));
    EXPECT_EQ(ReadAll(path), old);
}

}  // namespace

namespace {

// Returns the permission bits including setuid, setgid and sticky (07777), or 0 when stat fails,
// which no case's mode equals.
mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// The read-only modes 0444 and 0400 must refuse the save and leave the bytes as they were. The
// writable modes must save and keep their exact bits afterwards.
TEST(IniFileSaveModes, AReadOnlyFileStaysAndARewrittenFileKeepsItsMode) {
    const struct {
        mode_t mode;
        bool saved;
    } cases[] = {{0444, false}, {0400, false}, {0644, true}, {0600, true}, {0640, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        const kvxtest::TempDir dir;
        const QByteArray old = "[A]\nk=old\n";
        const QString path = dir.write("Settings.ini", old);
        // The mode is set after the file is written, because a read-only mode would block that
        // write.
        ASSERT_EQ(chmod(QFile::encodeName(path).constData(), c.mode), 0);
        IniFile update;
        update.WriteString(u"A", u"k", QStringLiteral("new"));
        QString reason;
        EXPECT_EQ(update.SaveFile(path, &reason), c.saved);
        EXPECT_EQ(ModeOf(path), c.mode);
        if (c.saved) {
            EXPECT_TRUE(reason.isEmpty());
            EXPECT_TRUE(ReadAll(path).contains("k=new"));
        } else {
            // Root may write anything; the file's own mode bits still say no.
            EXPECT_TRUE(reason.contains(QString::fromUtf8("только для чтения")))
                << reason.toStdString();
            EXPECT_EQ(ReadAll(path), old);
        }
    }
}

TEST(IniFileSaveModes, RootRewritingAUsersFileLeavesItTheUsers) {
    // Only root can give the file another owner, so the test is skipped for other users.
    if (geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    const kvxtest::TempDir dir;
    const QString path = dir.write("Settings.ini", "[A]\nk=old\n");
    const QByteArray name = QFile::encodeName(path);
    // The save runs as root, and afterwards the uid and gid must still be those set here.
    ASSERT_EQ(chown(name.constData(), 65534, 65534), 0);
    IniFile update;
    update.WriteString(u"A", u"k", QStringLiteral("new"));
    ASSERT_TRUE(update.SaveFile(path));
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
}

TEST(IniFileSaveModes, AFailedSaveSaysWhy) {
    const kvxtest::TempDir dir;
    QString reason;
    // The parent folder "none" does not exist, so the save fails, and it must give a reason.
    EXPECT_FALSE(IniFile().SaveFile(dir.file("none") + QStringLiteral("/Settings.ini"), &reason));
    EXPECT_FALSE(reason.isEmpty());
}

}  // namespace

namespace {}  // namespace
