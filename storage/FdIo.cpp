/*
 * Thin wrappers over POSIX calls for the storage code. Each gives 0 or the errno of the call that
 * failed, and the read and write loops repeat pread and pwrite until the whole range is done or a
 * call fails.
 */
#include "storage/FdIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "storage/Fd.h"

namespace kvx {

QByteArray EncodedName(const QString& path) {
    return QFile::encodeName(path);
}

int SyncFolderOf(const QString& path) {
    const Fd folder(::open(EncodedName(QFileInfo(path).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder)
        return errno;
    return ::fsync(folder.get()) == 0 ? 0 : errno;
}

int WriteAllAt(int fd, const char* data, qsizetype size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(size), offset);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // pwrite may write fewer bytes than asked, so the rest follows at the advanced offset.
        data += written;
        size -= written;
        offset += written;
    }
    return 0;
}

int ReadAt(int fd, char* data, qsizetype size, off_t offset, qsizetype& got) {
    got = 0;
    while (got < size) {
        const ssize_t n = ::pread(fd, data + got, size_t(size - got), offset + off_t(got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        // Zero bytes read means the file's end: got then stays below size, and the result is still
        // 0.
        if (n == 0)
            break;
        got += n;
    }
    return 0;
}

}  // namespace kvx
