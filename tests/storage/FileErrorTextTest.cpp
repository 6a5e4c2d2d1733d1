// The reasons of failed file reads and writes, in the interface language.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "storage/FileErrorText.h"
#include "storage/RegularFile.h"
#include "support/TempDir.h"

namespace {

using kvx::FileAccess;

// Each error as a read and as a write says its cause, then the system's text.
TEST(FileErrorTextTest, CommonCausesAreNamedWithTheSystemsTextAfter) {
    const struct {
        int error;
        const char* reading;
        const char* writing;
    } cases[] = {
        {EACCES, "Нет прав доступа", "Нет прав доступа"},
        {EPERM, "Нет прав доступа", "Нет прав доступа"},
        {ENOSPC, "Диск заполнен", "Диск заполнен"},
        {EDQUOT, "Диск заполнен", "Диск заполнен"},
        {EROFS, "Файловая система доступна только для чтения",
         "Файловая система доступна только для чтения"},
        {EFBIG, "Превышен допустимый размер файла", "Превышен допустимый размер файла"},
        // A save creates its file, so a missing name is a missing folder; a load needs the file.
        {ENOENT, "Файл не существует", "Папка не существует"},
        {ENOTDIR, "Файл не существует", "Папка не существует"},
        // Anything else says what failed, and the system's text says why.
        {EIO, "Не удалось прочитать файл", "Не удалось записать файл"},
        {EISDIR, "Не удалось прочитать файл", "Не удалось записать файл"},
    };
    for (const auto& c : cases) {
        const QString system = QString::fromLocal8Bit(std::strerror(c.error));
        SCOPED_TRACE(system.toStdString());
        for (const auto& [access, cause] :
             {std::pair{FileAccess::Read, c.reading}, std::pair{FileAccess::Write, c.writing}}) {
            EXPECT_EQ(kvx::FileErrorText(c.error, access),
                      QString::fromUtf8(cause) + QStringLiteral(" (") + system + u')');
        }
    }
    EXPECT_EQ(kvx::FileErrorReason(ENOENT), kvx::FileErrorText(ENOENT, FileAccess::Write));
}

// A library that words its failure itself keeps its text in brackets; without the system's
// error it is said that the file could not be read or written.
TEST(FileErrorTextTest, ALibrarysTextStandsInBrackets) {
    const QString detail = QStringLiteral("database or disk is full");
    EXPECT_EQ(kvx::FileErrorText(ENOSPC, FileAccess::Write, detail),
              QStringLiteral("Диск заполнен (database or disk is full)"));
    EXPECT_EQ(kvx::FileErrorText(0, FileAccess::Write, detail),
              QStringLiteral("Не удалось записать файл (database or disk is full)"));
    EXPECT_EQ(kvx::FileErrorText(0, FileAccess::Read, detail),
              QStringLiteral("Не удалось прочитать файл (database or disk is full)"));
}

// A failure the system gave no errno value for (a stream's error flag alone) says only what
// failed: the system's text for 0 would read "Success".
TEST(FileErrorTextTest, WithoutTheSystemsErrorOnlyTheCauseIsSaid) {
    EXPECT_EQ(kvx::FileErrorText(0, FileAccess::Write), QStringLiteral("Не удалось записать файл"));
    EXPECT_EQ(kvx::FileErrorText(0, FileAccess::Read), QStringLiteral("Не удалось прочитать файл"));
}

TEST(FileErrorTextTest, AFileThatCannotBeReadIsNamedByItsCause) {
    kvxtest::TempDir dir;
    for (const QString& path : {dir.file("absent.xml"), dir.file("absent/inner.xml")}) {
        const kvx::FileContents read = kvx::ReadRegularFile(path, 1024);
        ASSERT_FALSE(read.ok());
        EXPECT_EQ(read.error.systemError, ENOENT);
        EXPECT_EQ(kvx::FileReadErrorText(read.error), kvx::FileErrorText(ENOENT, FileAccess::Read));
    }
}

}  // namespace
