/*
 * Asks the unit for IMEI, ICCID and IMSI in that order and fills each from the "Value" field of
 * the first answer line. A failed command or an empty answer skips that value.
 */
#include "services/ModemInfo.h"

#include "link/AnswerFields.h"

namespace kvx {

ModemInfo ReadModemInfo(CommandChannel& channel) {
    ModemInfo info;
    for (auto [name, field] : {std::pair{"IMEI", &info.IMEI}, std::pair{"ICCID", &info.ICCID},
                               std::pair{"IMSI", &info.IMSI}}) {
        QStringList lines;
        if (channel.SendCmd(QStringLiteral("pget c=%1").arg(QLatin1String(name)), 2000, lines) !=
                RECV_OK ||
            lines.isEmpty())
            continue;
        QString value;
        *field =
            GetTagValue(lines[0], QStringLiteral("Value"), value) ? value : QStringLiteral("???");
    }
    return info;
}

}  // namespace kvx
