// The configuration's share of the main window's state.
#pragma once

#include <QString>
#include <QStringList>

#include "config/ConfigData.h"
#include "config/ParamTable.h"

namespace kvx {

struct ConfigPart {
    ConfigPart() {
        SetDefaultConfig(FConfigData);
        FConfigDataTmp = FConfigData;
    }

    TConfigData FConfigData;     // the working record the editor shows
    TConfigData FConfigDataTmp;  // the scratch copy of one Read, Write or Load
    // Why the last configuration read or write failed: "#" (no answer to the link check), "@"
    // (the load or save command failed) or the name of the parameter that failed.
    QString FIOError;
    // Parameters the unit answered "Unknown name", in the order met (duplicates kept).
    QStringList FSkippedParamList;
};

}  // namespace kvx
