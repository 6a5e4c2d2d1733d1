// The languages the settings dialog offers.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <ostream>

#include "support/TempDir.h"
#include "ui/LanguageList.h"

namespace kvx {
// Google Test finds this printer by argument-dependent lookup in the entry's namespace, so a
// failed comparison of entry vectors prints each entry as name=displayName rather than as raw
// bytes.
void PrintTo(const LanguageEntry& entry, std::ostream* out) {
    *out << entry.name.toStdString() << '=' << entry.displayName.toStdString();
}
}  // namespace kvx

namespace {

using kvx::LanguageEntry;

// The entry every listing expects first, whether or not a language folder or a Russian file
// exists.
const LanguageEntry kRussian{QStringLiteral("Russian"), QStringLiteral("Русский")};

// UTF-8 with a byte-order mark; without one a language file is read as Windows-1251.
QByteArray LanguageFile(const char* section, const char* displayName) {
    // Builds a small language file from the mark, the section header, the Language key and one
    // text key. An empty displayName gives an empty Language value, which the listing treats as
    // having no display name.
    return QByteArray("\xEF\xBB\xBF[") + section + "]\nLanguage=" + displayName + "\nOK=OK\n";
}

// A folder that does not exist and one that exists but is empty both yield only the built-in
// entry.
TEST(LanguageList, WithoutALanguageFolderOnlyRussian) {
    const kvxtest::TempDir dir;
    const std::vector<LanguageEntry> expected{kRussian};
    EXPECT_EQ(kvx::ListLanguages(dir.path() + QStringLiteral("/Language")), expected);
    QDir(dir.path()).mkdir(QStringLiteral("Language"));
    EXPECT_EQ(kvx::ListLanguages(dir.path() + QStringLiteral("/Language")), expected);
}

TEST(LanguageList, ListsEveryLanguageFileWithADisplayName) {
    const kvxtest::TempDir dir;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        dir.write(QStringLiteral("Language/") + QLatin1String(name), bytes);
    };
    write("English.lng", LanguageFile("English", "English"));
    // Both Russian files hold valid content, yet neither shows up below: the built-in Russian
    // entry stands for them.
    write("Russian.lng", LanguageFile("Russian", "Русский (файл)"));
    write("RUSSIAN.LNG", LanguageFile("RUSSIAN", "Ещё русский"));
    // An upper-case extension still counts as a language file.
    write("Belarus.LNG", LanguageFile("Belarus", "Беларуская"));
    write("Kazakhstan.lng", LanguageFile("Kazakhstan", ""));     // no display name
    write("Kyrgyzstan.lng", LanguageFile("Other", "Кыргызча"));  // wrong section
    write("Moldovan.lng.bak", LanguageFile("Moldovan", "Moldovenească"));
    write("Empty.lng", QByteArray());
    // The spaces around the file's base name are trimmed, so it matches its section "Spaced".
    write(" Spaced .lng", LanguageFile("Spaced", "Spaced"));
    // A folder whose name looks like a language file must not be listed.
    QDir(dir.path()).mkpath(QStringLiteral("Language/Folder.lng"));
    // UTF-16 with a byte-order mark, as Windows editors save it.
    auto toUtf16 = QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    // The encoder writes the UTF-16LE mark before the text. The file has no OK key, so only its
    // display name matters.
    write("Tajik.lng", toUtf16(QStringLiteral("[Tajik]\nLanguage=Тоҷикӣ\n")));

    // The order follows the file names, where the leading space of " Spaced .lng" sorts first.
    // Left out are the two Russian files, the empty display name, the wrong section, the .bak
    // file, the empty file and the folder.
    const std::vector<LanguageEntry> expected{
        kRussian,
        {QStringLiteral("Spaced"), QStringLiteral("Spaced")},
        {QStringLiteral("Belarus"), QStringLiteral("Беларуская")},
        {QStringLiteral("English"), QStringLiteral("English")},
        {QStringLiteral("Tajik"), QStringLiteral("Тоҷикӣ")},
    };
    EXPECT_EQ(kvx::ListLanguages(dir.path() + QStringLiteral("/Language")), expected);
}

TEST(LanguageList, DisplayNameOfOneFile) {
    const kvxtest::TempDir dir;
    const QString english =
        dir.write(QStringLiteral("English.lng"), LanguageFile("English", "English (UK)"));
    // The explicit length of 4 keeps the leading NUL byte, which a plain C string would stop at.
    const QString binary = dir.write(QStringLiteral("Binary.lng"), QByteArray("\0\xff\x01[", 4));
    EXPECT_EQ(kvx::ReadLanguageDisplayName(english, QStringLiteral("English")),
              QStringLiteral("English (UK)"));
    // The section is matched regardless of letter case.
    EXPECT_EQ(kvx::ReadLanguageDisplayName(english, QStringLiteral("english")),
              QStringLiteral("English (UK)"));
    // Each call from here on yields an empty string: a section the file lacks, an empty path, a
    // missing file, a directory, and bytes that are not text.
    EXPECT_EQ(kvx::ReadLanguageDisplayName(english, QStringLiteral("German")), QString());
    EXPECT_EQ(kvx::ReadLanguageDisplayName(QString(), QStringLiteral("English")), QString());
    EXPECT_EQ(kvx::ReadLanguageDisplayName(dir.path() + QStringLiteral("/None.lng"),
                                           QStringLiteral("None")),
              QString());
    EXPECT_EQ(kvx::ReadLanguageDisplayName(dir.path(), QStringLiteral("English")), QString());
    EXPECT_EQ(kvx::ReadLanguageDisplayName(binary, QStringLiteral("Binary")), QString());
}

}  // namespace

namespace {

// With 5 MiB of padding the file is too large, while 3 MiB still fits. The listing's size bound
// therefore lies somewhere between the two.
TEST(LanguageList, AFileLargerThanALanguageFileIsLeftOut) {
    const kvxtest::TempDir dir;
    QByteArray big = LanguageFile("Big", "Big");
    big.append(QByteArray(5 * 1024 * 1024, ';'));
    dir.write(QStringLiteral("Language/Big.lng"), big);
    QByteArray fits = LanguageFile("Fits", "Fits");
    fits.append(QByteArray(3 * 1024 * 1024, ';'));
    dir.write(QStringLiteral("Language/Fits.lng"), fits);
    const std::vector<LanguageEntry> expected{kRussian, {"Fits", "Fits"}};
    EXPECT_EQ(kvx::ListLanguages(dir.path() + QStringLiteral("/Language")), expected);
}

// The list offers only what the language service loads: a file that passes one of the service's
// bounds, or is no regular file, is left out, however well its first lines read.
TEST(LanguageList, FilesTheServiceWouldNotLoadAreLeftOut) {
    const kvxtest::TempDir dir;
    const auto path = [&](const char* name) {
        // Builds the path of a file in the language folder without writing it, for the pipe and
        // the links.
        return dir.file(QStringLiteral("Language/") + QLatin1String(name) + QStringLiteral(".lng"));
    };
    // The head's one section plus 64 more makes 65 sections.
    QByteArray sections = LanguageFile("Sections", "Sections");
    for (int i = 0; i < 64; ++i)
        sections += "[S" + QByteArray::number(i) + "]\n";
    dir.write(QStringLiteral("Language/Sections.lng"), sections);
    // The head's lines plus 16,384 key lines.
    QByteArray lines = LanguageFile("Lines", "Lines");
    for (int i = 0; i < 16384; ++i)
        lines += "K" + QByteArray::number(i) + "=T\n";
    dir.write(QStringLiteral("Language/Lines.lng"), lines);
    // A valid file outside the language folder, reached below only through a link named Linked.
    const QString fits = dir.write(QStringLiteral("Fits.lng"), LanguageFile("Linked", "Linked"));
    // A named pipe: opening it for reading could wait for a writer that never comes.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("Pipe")).constData(), 0644), 0);
    // A link to a device that yields zero bytes without end.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path("Zero")));
    ASSERT_TRUE(QFile::link(fits, path("Linked")));

    // Only the link to a regular file is listed, so links are followed and judged by their target.
    const std::vector<LanguageEntry> expected{kRussian, {"Linked", "Linked"}};
    EXPECT_EQ(kvx::ListLanguages(dir.path() + QStringLiteral("/Language")), expected);
    // ReadLanguageDisplayName refuses the same four files as well, not just the listing.
    for (const char* name : {"Sections", "Lines", "Pipe", "Zero"}) {
        EXPECT_EQ(kvx::ReadLanguageDisplayName(path(name), QLatin1String(name)), QString()) << name;
    }
}

}  // namespace
