// The texts with which a failed configuration read, write or file load is reported: one line for
// the log view and the text of the error box.
#pragma once

#include <QString>
#include <QStringList>

#include "config/ConfigFile.h"
#include "config/DeviceConfig.h"

namespace kvx {

enum class TConfigIO { Read, Write };

struct TConfigIOMessage {
    QString logLine;
    QString boxText;
};

// The report of a sequence that failed with `ioError` ("#", "@" or a parameter's name), by how
// its last command ended: a unit unplugged under it, a write the unit refused or left
// unanswered part-way, or an answer to "psave v" that never came, leaves the unit in a state the
// report must tell.
// `paramsSet` is the number of parameters the unit confirmed setting before it.
TConfigIOMessage ConfigIOFailureMessage(TConfigIO io, const QString& ioError,
                                        TLastExchange last = TLastExchange::Answered,
                                        int paramsSet = 0);
// The report of a sequence ended by an error that is none of those, with its reason.
TConfigIOMessage ConfigIOBrokenMessage(TConfigIO io, const QString& reason);

// The report of a configuration file that was not loaded: the file and why.
TConfigIOMessage ConfigLoadFailureMessage(const QString& fileName, const TConfigLoadError& error);

// The log lines that list the parameters the unit did not know: a heading and one line each.
QStringList SkippedParamLines(const QStringList& skipped);

}  // namespace kvx
