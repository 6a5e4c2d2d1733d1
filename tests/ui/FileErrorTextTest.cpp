// The reasons of failed file reads and writes, in the interface language.
#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>
#include <cstring>

#include "support/TempDir.h"
#include "ui/FileErrorText.h"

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

TEST(FileErrorTextTest, OpeningForReadingKeepsTheSystemsErrorNumber) {
    kvxtest::TempDir dir;
    QFile file;
    EXPECT_EQ(kvx::OpenForReading(file, dir.file("absent.xml")), ENOENT);
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(kvx::OpenForReading(file, dir.file("absent/inner.xml")), ENOENT);

    QFile present;
    ASSERT_EQ(kvx::OpenForReading(present, dir.write("present.xml", "<ParamList/>")), 0);
    EXPECT_EQ(present.readAll(), "<ParamList/>");
}

}  // namespace
