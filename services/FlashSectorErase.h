// Erasing one sector of the unit's serial flash.
#pragma once

#include <QtGlobal>

#include "link/CommandChannel.h"

namespace kvx {

// The unit erases serial flash only when the command carries this code.
inline constexpr int kFlashAccessCode = 5860;

// Sends "sfer" for the 4096-byte sector that begins at `address`; the unit's answer, RECV_OK when
// the sector was erased.
TRecvState EraseFlashSector(CommandChannel& channel, quint32 address, int timeoutMs);

}  // namespace kvx
