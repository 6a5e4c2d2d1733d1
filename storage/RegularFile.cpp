/*
 * Reads a whole regular file under a size bound, turns a read failure into text, and opens a
 * regular file without following links. Both ReadRegularFile and OpenRegularFile check the file's
 * status by name before opening it, then check what was opened again. ReadRegularFile follows
 * links and re-checks type and size with fstat. OpenRegularFile uses lstat, O_NOFOLLOW and a
 * device and inode comparison.
 */
#include "storage/RegularFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "storage/Fd.h"
#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "text/LangText.h"

namespace kvx {

namespace {

// The bytes stay empty; systemError and bound stay 0 for the kinds that carry neither.
FileContents Refused(FileReadError::Kind kind, int systemError = 0, qint64 bound = 0) {
    return FileContents{{}, FileReadError{kind, systemError, bound}};
}

}  // namespace

FileContents ReadRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray name = EncodedName(path);
    // Looked at before it is opened: opening a device can do something by itself (a serial
    // port's control lines change).
    struct stat st {};
    // No stat is tried for an empty encoded name, so ENOENT stands in for errno.
    if (name.isEmpty() || ::stat(name.constData(), &st) != 0)
        return Refused(FileReadError::CannotOpen, name.isEmpty() ? ENOENT : errno);
    if (!S_ISREG(st.st_mode))
        return Refused(FileReadError::NotAFile);
    if (st.st_size > maxBytes)
        return Refused(FileReadError::TooLarge, 0, maxBytes);

    // Without blocking, and checked again on what was opened: the name may have been given to
    // something else in between.
    const Fd fd(::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd)
        return Refused(FileReadError::CannotOpen, errno);
    if (::fstat(fd.get(), &st) != 0)
        return Refused(FileReadError::CannotRead, errno);
    if (!S_ISREG(st.st_mode))
        return Refused(FileReadError::NotAFile);
    if (st.st_size > maxBytes)
        return Refused(FileReadError::TooLarge, 0, maxBytes);

    FileContents contents;
    // One byte beyond the bound tells a file that grew past it.
    QByteArray& bytes = contents.bytes;
    // The size is at most maxBytes here, so a 10-byte file gets an 11-byte buffer; filling the
    // eleventh byte means it grew.
    bytes.resize(qsizetype(std::min<qint64>(st.st_size, maxBytes) + 1));
    qsizetype got = 0;
    while (true) {
        // The buffer is full: more than maxBytes read means the file grew past the bound.
        // Otherwise the buffer doubles, capped at maxBytes + 1. With maxBytes 100 and size 0 at
        // the check: 1, 2, 4 … 64, 101, then got 101 > 100 gives TooLarge.
        if (got == bytes.size()) {
            if (got > maxBytes)
                return Refused(FileReadError::TooLarge, 0, maxBytes);
            bytes.resize(qsizetype(std::min<qint64>(qint64(got) * 2, maxBytes + 1)));
        }
        const ssize_t n = ::read(fd.get(), bytes.data() + got, size_t(bytes.size() - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return Refused(FileReadError::CannotRead, errno);
        }
        if (n == 0)
            break;
        got += n;
    }
    // Drops the spare byte and any space the read did not fill.
    bytes.truncate(got);
    return contents;
}

QString FileReadErrorText(const FileReadError& error) {
    switch (error.kind) {
        // None falls through to the empty string.
        case FileReadError::None:
            break;
        case FileReadError::NotAFile:
            return GetLangText(QStringLiteral("FileNotRegular"),
                               QStringLiteral("Это не обычный файл"));
        case FileReadError::TooLarge:
            // Whole kilobytes, rounded down: a bound of 1500 shows as 1.
            return GetLangText(QStringLiteral("FileTooLarge"),
                               QStringLiteral("Размер файла больше %1 КБ"))
                .arg(error.bound / 1024);
        case FileReadError::CannotOpen:
        case FileReadError::CannotRead:
            return FileErrorText(error.systemError, FileAccess::Read);
    }
    return {};
}

Fd OpenRegularFile(const QByteArray& name, int access, struct stat& st, int& error) {
    error = 0;
    if (::lstat(name.constData(), &st) != 0) {
        error = errno;
        return Fd(-1);
    }
    // Not opened at all, so a device is never touched; error stays 0.
    if (!S_ISREG(st.st_mode))
        return Fd(-1);
    const struct stat named = st;
    Fd fd(::open(name.constData(), access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        error = errno;
        return Fd(-1);
    }
    // The name now leads to another object than the one looked at.
    if (st.st_dev != named.st_dev || st.st_ino != named.st_ino || !S_ISREG(st.st_mode)) {
        error = EAGAIN;
        return Fd(-1);
    }
    return fd;
}

}  // namespace kvx
