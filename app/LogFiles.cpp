/*
 * Names saved logs after their time and writes text lines through an atomic file write.
 */
#include "app/LogFiles.h"

#include "storage/AtomicFile.h"

namespace kvx {

QString LogFileName(const QDateTime& when, const QString& extension) {
    return QStringLiteral("Log_%1.%2")
        .arg(when.toString(QStringLiteral("ddMMyyyy_HHmmss")), extension);
}

QString SaveTextLines(const QString& path, const QStringList& lines) {
    QByteArray bytes;
    for (const QString& line : lines) {
        // Every line, the last one included, ends with a single LF.
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return WriteFileAtomically(path, bytes);
}

}  // namespace kvx
