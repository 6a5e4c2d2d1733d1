#include "ui/AtomicFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QSaveFile>
#include <cerrno>
#include <cstring>

namespace kvx {

QString ReadOnlyRefusal(const QString& path) {
    struct stat old {};
    if (::stat(QFile::encodeName(path).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return QStringLiteral("the file %1 is read-only").arg(path);
    return {};
}

QString WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    if (QString refusal = ReadOnlyRefusal(path); !refusal.isEmpty())
        return refusal;
    struct stat old {};
    const bool replacing = ::stat(QFile::encodeName(path).constData(), &old) == 0;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    if (replacing) {
        // The new file takes the old one's mode bits (QSaveFile would give it the running user's
        // access, which for root adds write permission) and, when root writes it, its owner:
        // a user's file stays the user's.
        if (::fchmod(file.handle(), old.st_mode & 07777) != 0 ||
            (::geteuid() == 0 && ::fchown(file.handle(), old.st_uid, old.st_gid) != 0)) {
            const QString reason = QString::fromLocal8Bit(std::strerror(errno));
            file.cancelWriting();
            return reason;
        }
    }
    // QSaveFile::commit() in Qt 6.4 renames the file even when flushing its buffer failed (a
    // full disk), so the data is flushed and synced here and checked before the rename.
    if (file.write(bytes) != bytes.size() || !file.flush() || ::fsync(file.handle()) != 0) {
        QString reason = file.errorString();
        if (reason.isEmpty())
            reason = QStringLiteral("write error");
        file.cancelWriting();
        return reason;
    }
    if (!file.commit())
        return file.errorString();
    return {};
}

}  // namespace kvx
