#include "ui/AtomicFile.h"

#include <unistd.h>

#include <QSaveFile>

namespace kvx {

QString WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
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
