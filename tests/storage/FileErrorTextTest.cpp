// The reasons of failed file reads and writes, in the interface language.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "storage/FileErrorText.h"
#include "storage/RegularFile.h"
#include "support/TempDir.h"

namespace {

using kvx::FileAccess;

TEST(FileErrorTextTest, CommonCausesAreNamedWithTheSystemsTextAfter) {
    const struct {
        int error;
        FileAccess access;
        const char* cause;
    } cases[] = {
        {EACCES, FileAccess::Write, "Нет прав доступа"},
        {EPERM, FileAccess::Read, "Нет прав доступа"},
        {ENOSPC, FileAccess::Write, "Диск заполнен"},
        {EDQUOT, FileAccess::Write, "Диск заполнен"},
        {EROFS, FileAccess::Write, "Файловая система доступна только для чтения"},
        // A save creates its file, so a missing name is a missing folder; a load needs the file.
        {ENOENT, FileAccess::Write, "Папка не существует"},
        {ENOTDIR, FileAccess::Write, "Папка не существует"},
        {ENOENT, FileAccess::Read, "Файл не существует"},
        // Anything else says what failed, and the system's text says why.
        {EIO, FileAccess::Write, "Не удалось записать файл"},
        {EISDIR, FileAccess::Read, "Не удалось прочитать файл"},
    };
    for (const auto& c : cases) {
        const QString system = QString::fromLocal8Bit(std::strerror(c.error));
        SCOPED_TRACE(system.toStdString());
        EXPECT_EQ(kvx::FileErrorText(c.error, c.access),
                  QString::fromUtf8(c.cause) + QStringLiteral(" (") + system + u')');
    }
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
