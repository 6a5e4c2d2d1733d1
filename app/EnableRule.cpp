/*
 * Derives each device control's enabled state from connection, unit state, stored trouble codes
 * and loaded image; a lock leaves every control disabled.
 */
#include "app/EnableRule.h"

namespace kvx {

TEnableState ComputeEnableState(const TEnableInputs& in) {
    TEnableState s;
    if (in.locked)
        return s;
    const bool c = in.connected;
    const bool f = c && in.devState == TSTATE_FIRM;
    s.restart = c;
    s.read = s.write = s.format = s.readStatus = f;
    s.readTroubleCodes = c;
    s.clearTroubleCodes = c && in.errorCodesStored;
    s.openFirmware = c;
    // A 384-byte image holds only its header, so the update stays disabled.
    s.updateFirmware = c && in.imageSize > kFirmwareHeaderSize;
    s.updateMethodOTA = s.updateFirmware && in.imageBase == kApplicationBase;
    s.termSend = s.commonRefresh = c;
    s.modemInfoRequest = s.stateRequest = f;
    return s;
}

}  // namespace kvx
