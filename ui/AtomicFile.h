#pragma once

#include <QByteArray>
#include <QString>

namespace kvx {

// Writes bytes to a file through a temporary file in the same folder that replaces the old file
// only once everything is written and on disk: a full disk or a crash leaves the old file
// whole. Returns an empty string, or the reason it failed.
QString WriteFileAtomically(const QString& path, const QByteArray& bytes);

// A regular file without any write permission was made read-only on purpose: the reason not to
// replace it, or an empty string when it may be replaced (or does not exist). Root, whom the
// system lets write it anyway, leaves it alone too.
QString ReadOnlyRefusal(const QString& path);

}  // namespace kvx
