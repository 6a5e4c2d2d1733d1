/*
 * Builds one "sfer" command from the address and kFlashAccessCode and returns the channel's
 * receive state; the answer lines are not kept.
 */
#include "services/FlashSectorErase.h"

namespace kvx {

TRecvState EraseFlashSector(CommandChannel& channel, quint32 address, int timeoutMs) {
    QStringList lines;
    return channel.SendCmd(QStringLiteral("sfer a=%1 p=%2").arg(address).arg(kFlashAccessCode),
                           timeoutMs, lines);
}

}  // namespace kvx
