// Reading the unit's modem and SIM identity: IMEI, ICCID and IMSI.
#pragma once

#include <QString>

#include "link/CommandChannel.h"

namespace kvx {

struct ModemInfo {
    QString IMEI;
    QString ICCID;
    QString IMSI;
};

// Asks the unit for its IMEI, ICCID and IMSI ("pget c=<name>", 2000 ms each). A value the unit
// does not give (no answer, FAIL, port closed) stays empty; an answer without a "Value" field
// reads "???". Values are kept as the unit sends them.
ModemInfo ReadModemInfo(CommandChannel& channel);

}  // namespace kvx
