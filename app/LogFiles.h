#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace kvx {

// The name proposed for a saved log: "Log_" + day, month, year, "_", hour, minute, second +
// the extension ("Log_07032025_140509.txt").
QString LogFileName(const QDateTime& when, const QString& extension);

// Writes the lines as UTF-8 text, one per line, replacing the file only once all is written.
// Returns an empty string, or the reason it failed.
QString SaveTextLines(const QString& path, const QStringList& lines);

}  // namespace kvx
