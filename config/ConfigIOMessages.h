// The texts with which a failed configuration read or write is reported: one line for the log
// view and the text of the error box.
#pragma once

#include <QString>
#include <QStringList>

namespace kvx {

enum class TConfigIO { Read, Write };

struct TConfigIOMessage {
    QString logLine;
    QString boxText;
};

// The report of a sequence that failed with `ioError` ("#", "@" or a parameter's name).
TConfigIOMessage ConfigIOFailureMessage(TConfigIO io, const QString& ioError);
// The report of a sequence ended by an error that is none of those, with its reason.
TConfigIOMessage ConfigIOBrokenMessage(TConfigIO io, const QString& reason);

// The log lines that list the parameters the unit did not know: a heading and one line each.
QStringList SkippedParamLines(const QStringList& skipped);

}  // namespace kvx
