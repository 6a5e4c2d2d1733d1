/*
 * Tests the process-wide language state. LoadLanguage reads <program folder>/Language/<name>.lng,
 * and GetLangText, CurrentLanguage, CurrentLanguageName and LanguageFileLoaded report what it
 * left. That state outlives any one test, so the fixture points the program folder at a fresh
 * temporary folder and unloads the language both before and after each test. The cases cover how a
 * file is matched and decoded, what a failed or repeated load leaves, names that leave the folder,
 * the built-in Russian, escape sequences, the bounds on size, sections and lines, and lookups from
 * other threads while loads run.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <atomic>
#include <random>
#include <thread>
#include <vector>

#include "storage/Folders.h"
#include "support/TempDir.h"
#include "ui/Language.h"

namespace {

// The fallback passed with every lookup of Hello. Getting it back means no loaded file supplied
// the key.
const QString kBuiltIn = QString::fromUtf8("Привет");

// Stops at the first NUL, like any C string.
QByteArray Utf8(const char* text) {
    return QByteArray(text);
}

// Keeps embedded NUL bytes and drops only the terminator. For Raw("\x00\x01"), N is 3, which gives
// 2 bytes.
template <size_t N>
QByteArray Raw(const char (&bytes)[N]) {
    return QByteArray(bytes, N - 1);
}

class LanguageTest : public ::testing::Test {
protected:
    // The folder is set before the unload, so no language from an earlier test stays in force.
    void SetUp() override {
        kvx::SetProgramFolder(dir.path());
        kvx::UnloadLanguage();
    }
    // Runs before the member dir is destroyed, so the global folder path never outlives the folder
    // it names.
    void TearDown() override {
        kvx::UnloadLanguage();
        kvx::SetProgramFolder(QString());
    }
    // Writes below Language/ in the fixture's folder, which is where LoadLanguage looks.
    QString WriteLanguage(const QString& fileName, const QByteArray& bytes) const {
        return dir.write(QStringLiteral("Language/") + fileName, bytes);
    }
    static QString Hello() { return kvx::GetLangText(QStringLiteral("Hello"), kBuiltIn); }

    kvxtest::TempDir dir;
};

// fileName and content are written before the load, and load is the name passed to LoadLanguage.
// loaded, displayName and hello are the expected return value, CurrentLanguageName and Hello().
struct LoadCase {
    const char* name;
    const char* fileName;  // nullptr: no file
    QByteArray content;
    const char* load;
    bool loaded;
    QString displayName;
    QString hello;
};

// Encodes text with the named codec and puts the mark in front. An empty mark leaves the bytes to
// be read as Windows-1251, which the last case needs.
QByteArray Encoded(const QString& text, const char* encoding, const QByteArray& mark) {
    return mark + QStringEncoder(encoding)(text);
}

TEST_F(LanguageTest, LoadsOnlyRealLanguageFiles) {
    // The text uses CRLF line ends plus Cyrillic letters, a degree sign and guillemets outside
    // ASCII. Each encoding case therefore fails if its decoding is wrong.
    const QString ukrainian =
        QString::fromUtf8("[Ukrainian]\r\nLanguage=Українська\r\nHello=Температура 25°, «Ґ»\r\n");
    const QString ukrainianHello = QString::fromUtf8("Температура 25°, «Ґ»");
    const QString ukrainianName = QString::fromUtf8("Українська");

    // The first case also shows a file's \t becoming a tab. "Russian has no file" fails because no
    // file exists and nothing is current yet, unlike after SetBuiltInRussian.
    const LoadCase cases[] = {
        {"section in another letter case", "German.lng",
         Utf8("[german]\nLanguage=Deutsch\nhello=Hallo\\tWelt\n"), "German", true, "Deutsch",
         "Hallo\tWelt"},
        {"file name in another letter case", "gERMAN.LNG",
         Utf8("[German]\nLanguage=Deutsch\nHello=Hallo\n"), "German", true, "Deutsch", "Hallo"},
        {"section with another name", "German.lng",
         Utf8("[Deutsch]\nLanguage=Deutsch\nHello=Hallo\n"), "German", false, "", kBuiltIn},
        {"no Language key", "German.lng", Utf8("[German]\nHello=Hallo\n"), "German", false, "",
         kBuiltIn},
        {"empty Language key", "German.lng", Utf8("[German]\nLanguage=\nHello=Hallo\n"), "German",
         false, "", kBuiltIn},
        {"Language key in another section", "German.lng",
         Utf8("[Other]\nLanguage=Deutsch\n[German]\nHello=Hallo\n"), "German", false, "", kBuiltIn},
        {"key missing from the file", "German.lng", Utf8("[German]\nLanguage=Deutsch\n"), "German",
         true, "Deutsch", kBuiltIn},
        {"no such file", "French.lng", Utf8("[French]\nLanguage=Francais\n"), "German", false, "",
         kBuiltIn},
        {"no folder Language", nullptr, {}, "German", false, "", kBuiltIn},
        {"Russian has no file", nullptr, {}, "Russian", false, "", kBuiltIn},
        {"empty file", "German.lng", {}, "German", false, "", kBuiltIn},
        {"binary garbage", "German.lng", Raw("\x00\x01\xFF\xFE[German\x00]=\x80"), "German", false,
         "", kBuiltIn},
        {"UTF-8 with mark", "Ukrainian.lng", Encoded(ukrainian, "UTF-8", "\xEF\xBB\xBF"),
         "Ukrainian", true, ukrainianName, ukrainianHello},
        {"UTF-16LE with mark", "Ukrainian.lng", Encoded(ukrainian, "UTF-16LE", "\xFF\xFE"),
         "Ukrainian", true, ukrainianName, ukrainianHello},
        {"UTF-16BE with mark", "Ukrainian.lng", Encoded(ukrainian, "UTF-16BE", "\xFE\xFF"),
         "Ukrainian", true, ukrainianName, ukrainianHello},
        {"Windows-1251 without mark", "Ukrainian.lng", Encoded(ukrainian, "windows-1251", {}),
         "Ukrainian", true, ukrainianName, ukrainianHello},
    };
    // Each case gets its own folder and a fresh unload. Otherwise an earlier success would make a
    // later load of the same name succeed without reading the file.
    for (const LoadCase& c : cases) {
        SCOPED_TRACE(c.name);
        const kvxtest::TempDir folder;
        kvx::SetProgramFolder(folder.path());
        kvx::UnloadLanguage();
        if (c.fileName != nullptr)
            folder.write(QStringLiteral("Language/") + QString::fromUtf8(c.fileName), c.content);

        EXPECT_EQ(kvx::LoadLanguage(QString::fromUtf8(c.load)), c.loaded);
        EXPECT_EQ(kvx::LanguageFileLoaded(), c.loaded);
        // A failed load leaves no current language, not even the name that was tried.
        EXPECT_EQ(kvx::CurrentLanguage(), c.loaded ? QString::fromUtf8(c.load) : QString());
        EXPECT_EQ(kvx::CurrentLanguageName(), c.displayName);
        EXPECT_EQ(Hello(), c.hello);
    }
}

// After a load, the same name in any letter case returns true without reading the file. The
// rewritten text and the deleted file go unnoticed, and the name keeps its first spelling.
TEST_F(LanguageTest, SameLanguageInAnyCaseIsNotReadAgain) {
    const QString path = WriteLanguage("German.lng", "[German]\nLanguage=Deutsch\nHello=Hallo\n");
    ASSERT_TRUE(kvx::LoadLanguage("German"));

    dir.write("Language/German.lng", "[German]\nLanguage=Deutsch\nHello=Neu\n");
    EXPECT_TRUE(kvx::LoadLanguage("GERMAN"));
    ASSERT_TRUE(QFile::remove(path));
    EXPECT_TRUE(kvx::LoadLanguage("german"));

    EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("German"));
    EXPECT_EQ(Hello(), QStringLiteral("Hallo"));
}

TEST_F(LanguageTest, FailedLoadLeavesTheBuiltInTexts) {
    WriteLanguage("German.lng", "[German]\nLanguage=Deutsch\nHello=Hallo\n");
    ASSERT_TRUE(kvx::LoadLanguage("German"));
    // Keys are matched regardless of letter case.
    EXPECT_EQ(kvx::GetLangText("HELLO", kBuiltIn), QStringLiteral("Hallo"));

    // The failed load drops German too, so nothing is left loaded.
    EXPECT_FALSE(kvx::LoadLanguage("French"));
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(kvx::CurrentLanguage(), QString());
    EXPECT_EQ(kvx::CurrentLanguageName(), QString());
    EXPECT_EQ(Hello(), kBuiltIn);

    // An empty name equals the empty current language, so it succeeds without loading anything;
    // with a language loaded it unloads it and fails.
    EXPECT_TRUE(kvx::LoadLanguage(QString()));
    ASSERT_TRUE(kvx::LoadLanguage("German"));
    EXPECT_FALSE(kvx::LoadLanguage(QString()));
    EXPECT_FALSE(kvx::LanguageFileLoaded());
}

// The section of Outside.lng is the crafted name itself, so only the check on the name can stop
// it. Even sub/Inner, which lies inside the folder, is refused because of its separator.
TEST_F(LanguageTest, NamesThatLeaveTheLanguageFolderAreRefused) {
    // A valid language file outside the folder, reachable by a crafted name.
    dir.write(QStringLiteral("Outside.lng"), "[../Outside]\nLanguage=Outside\nHello=Hi\n");
    dir.write(QStringLiteral("Language/sub/Inner.lng"), "[sub/Inner]\nLanguage=Inner\n");
    for (const char* name : {"../Outside", "..\\Outside", "sub/Inner"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(kvx::LoadLanguage(QString::fromLatin1(name)));
        EXPECT_EQ(Hello(), kBuiltIn);
    }
}

TEST_F(LanguageTest, BuiltInRussianAndUnload) {
    WriteLanguage("German.lng", "[German]\nLanguage=Deutsch\nHello=Hallo\n");
    ASSERT_TRUE(kvx::LoadLanguage("German"));

    // Drops the file's texts but, unlike UnloadLanguage, leaves Russian as the current language. A
    // later LoadLanguage("russian") then succeeds without any file.
    kvx::SetBuiltInRussian();
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(kvx::CurrentLanguage(), QStringLiteral("Russian"));
    EXPECT_EQ(Hello(), kBuiltIn);
    EXPECT_TRUE(kvx::LoadLanguage("russian"));
    EXPECT_FALSE(kvx::LanguageFileLoaded());

    ASSERT_TRUE(kvx::LoadLanguage("German"));
    // UnloadLanguage leaves no current language at all.
    kvx::UnloadLanguage();
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(kvx::CurrentLanguage(), QString());
    EXPECT_EQ(kvx::CurrentLanguageName(), QString());
    EXPECT_EQ(Hello(), kBuiltIn);
}

// Replacements run in order: \r is removed, then \n becomes CR LF and \t becomes a tab. Only these
// lower-case sequences change. Trace of "\\\\n": the first backslash starts no escape and the
// second pairs with n to give CR LF, so one backslash followed by CR LF remains.
TEST_F(LanguageTest, EscapesApplyToEveryText) {
    const struct {
        QString text;
        QString expected;
    } cases[] = {
        {"A\\r\\nB", "A\r\nB"},
        {"A\\tB", "A\tB"},
        {"C:\\temp", "C:\temp"},
        {"C:\\data\\x\\", "C:\\data\\x\\"},
        {"A\r\nB", "A\r\nB"},
        {"\\R\\N\\T", "\\R\\N\\T"},
        {"\\r", ""},
        {"\\\\rn", "\r\n"},  // "\r" goes first, which leaves "\n"
        {"\\\\n", "\\\r\n"},
    };
    // The fallback of a missing key and the one-argument form get the same replacements.
    for (const auto& c : cases) {
        EXPECT_EQ(kvx::GetLangText("Missing", c.text), c.expected) << c.text.toStdString();
        EXPECT_EQ(kvx::GetLangText(c.text), c.expected) << c.text.toStdString();
    }
}

TEST_F(LanguageTest, HugeGarbageFileDoesNotLoad) {
    // 50 MiB of random bytes from a fixed seed, identical on every run.
    QByteArray garbage(50 << 20, Qt::Uninitialized);
    std::mt19937 random(7);
    for (char& b : garbage)
        b = static_cast<char>(random() & 0xFF);
    // Without a mark, the file is read without a byte-order mark.
    garbage[0] = 'x';  // no byte-order mark
    WriteLanguage("German.lng", garbage);

    EXPECT_FALSE(kvx::LoadLanguage("German"));
    EXPECT_FALSE(kvx::LanguageFileLoaded());
    EXPECT_EQ(Hello(), kBuiltIn);
}

TEST_F(LanguageTest, AValidFileAboveTheSizeLimitDoesNotLoad) {
    const QByteArray head = Utf8("\xEF\xBB\xBF[German]\nLanguage=Deutsch\nHello=Hallo\n");
    const struct {
        qint64 size;
        bool loads;
    } cases[] = {{kvx::kMaxLanguageFileBytes, true}, {kvx::kMaxLanguageFileBytes + 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        kvx::UnloadLanguage();
        WriteLanguage("German.lng", head + QByteArray(c.size - head.size(), ';'));
        EXPECT_EQ(kvx::LoadLanguage("German"), c.loads);
        EXPECT_EQ(Hello(), c.loads ? QStringLiteral("Hallo") : kBuiltIn);
    }
}

// Within the size bound a file may still hold hundreds of thousands of tiny sections or lines,
// each costing far more memory than its bytes: the sections and lines are bounded too.
TEST_F(LanguageTest, AFileOfTooManySectionsOrLinesDoesNotLoad) {
    // Lines here count keys and comments, while section headers count as sections.
    const QByteArray head = "[German]\nLanguage=Deutsch\nHello=Hallo\n";  // 1 section, 2 lines
    // Each generated section adds one section header and one line, "k=".
    const auto sections = [](int count) {
        QByteArray bytes;
        for (int i = 0; i < count; ++i)
            bytes += '[' + QByteArray::number(i, 16) + "]\nk=\n";
        return bytes;
    };
    const auto comments = [](int count) { return QByteArray(";\n").repeated(count); };
    const kvx::IniLimits& limits = kvx::kLanguageFileLimits;
    // Sections: 1 + (maxSections - 1) = maxSections. Lines: 2 from the head, maxSections - 1 from
    // the sections and maxLines - maxSections - 1 comments, which makes exactly maxLines.
    const QByteArray full = head + sections(int(limits.maxSections) - 1) +
                            comments(int(limits.maxLines - limits.maxSections - 1));
    // "One section more" cuts full before its first comment, which keeps maxSections sections,
    // then appends one more.
    const struct {
        const char* what;
        QByteArray bytes;
        bool loads;
    } cases[] = {
        {"every bound reached", full, true},
        {"one section more", full.left(full.indexOf(';')) + "[more]\n", false},
        {"one line more", full + ";\n", false},
        {"355,000 one-key sections", head + sections(355000), false},
        {"a million comment lines", head + comments(1000000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case stays within the byte bound, so only the counts can refuse it.
        ASSERT_LE(c.bytes.size(), kvx::kMaxLanguageFileBytes);
        kvx::UnloadLanguage();
        WriteLanguage("German.lng", c.bytes);
        EXPECT_EQ(kvx::LoadLanguage("German"), c.loads);
        EXPECT_EQ(Hello(), c.loads ? QStringLiteral("Hallo") : kBuiltIn);
    }
}

// Lookups from workers while the UI thread switches languages: every answer is either the
// built-in text or the file's text of that very key.
TEST_F(LanguageTest, LookupsDuringLoadsSeeOneStateOrTheOther) {
    // Twenty keys whose file text, after the \t escape, is "de", a tab and the key's number.
    constexpr int kKeys = 20;
    QByteArray file = "[German]\nLanguage=Deutsch\n";
    for (int i = 0; i < kKeys; ++i)
        file += QStringLiteral("K%1=de\\t%1\n").arg(i).toUtf8();
    WriteLanguage("German.lng", file);

    // stop ends the workers, and wrong counts answers that match neither state. Both are atomic
    // because every thread touches them.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&] {
            while (!stop.load()) {
                for (int i = 0; i < kKeys; ++i) {
                    // The fallback for key Ki is "ru i", so each answer must be exactly one of two
                    // known strings.
                    const QString text = kvx::GetLangText(QStringLiteral("K%1").arg(i),
                                                          QStringLiteral("ru %1").arg(i));
                    if (text != QStringLiteral("ru %1").arg(i) &&
                        text != QStringLiteral("de\t%1").arg(i))
                        ++wrong;
                }
                (void)kvx::CurrentLanguage();
            }
        });
    }
    // Each round loads German anew, because every branch leaves German no longer current: built-in
    // Russian, a failed load of French, or an unload.
    for (int round = 0; round < 300; ++round) {
        EXPECT_TRUE(kvx::LoadLanguage("German"));
        if (round % 3 == 0) {
            kvx::SetBuiltInRussian();
        } else if (round % 3 == 1) {
            EXPECT_FALSE(kvx::LoadLanguage("French"));
        } else {
            kvx::UnloadLanguage();
        }
    }
    // The workers are joined before the count is read, so every lookup has been counted.
    stop = true;
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
