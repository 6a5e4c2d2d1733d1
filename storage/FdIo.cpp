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
        if (n == 0)
            break;
        got += n;
    }
    return 0;
}

int ReadAllFrom(int fd, QByteArray& out) {
    out.clear();
    constexpr qsizetype kChunk = 64 * 1024;
    if (struct stat st{}; ::fstat(fd, &st) == 0)
        out.reserve(qsizetype(st.st_size) + kChunk);
    for (;;) {
        const qsizetype at = out.size();
        out.resize(at + kChunk);
        const ssize_t got = ::pread(fd, out.data() + at, size_t(kChunk), off_t(at));
        if (got < 0 && errno == EINTR) {
            out.resize(at);
            continue;
        }
        if (got <= 0) {
            const int error = got < 0 ? errno : 0;
            out.resize(at);
            return error;
        }
        out.resize(at + got);
    }
}

}  // namespace kvx
