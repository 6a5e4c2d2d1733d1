#pragma once

#include <QtGlobal>

#include "link/DevState.h"

namespace kvx {

// What decides which device controls are enabled.
struct TEnableInputs {
    bool connected = false;
    TDevState devState = TSTATE_UNKNOWN;
    bool errorCodesStored = false;
    qsizetype imageSize = 0;  // the loaded firmware image, header included
    quint32 imageBase = 0;    // its load address
    // The interface is locked for an operation: whatever the unit's state, no device control
    // may be enabled, since its handler would do nothing.
    bool locked = false;
};

// The enabled state of every control that the interface lock disables.
struct TEnableState {
    bool restart = false;
    bool read = false;
    bool write = false;
    bool format = false;
    bool readStatus = false;
    bool readTroubleCodes = false;
    bool clearTroubleCodes = false;
    bool openFirmware = false;
    bool updateFirmware = false;
    bool updateMethodOTA = false;
    bool termSend = false;
    bool commonRefresh = false;
    bool modemInfoRequest = false;
    bool stateRequest = false;

    friend bool operator==(const TEnableState&, const TEnableState&) = default;
};

// An image counts as loaded when it holds more than its 384-byte header.
inline constexpr qsizetype kFirmwareHeaderSize = 384;
// Load address of an application image; only such an image may go through the serial flash.
inline constexpr quint32 kApplicationBase = 0x08008000;

TEnableState ComputeEnableState(const TEnableInputs& in);

}  // namespace kvx
