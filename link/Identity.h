#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "link/DevState.h"

namespace kvx {

// The parsers of identification's answer lines. Each returns whether the line holds what it
// must; the outputs are set as far as the line got (see each).

// "<name>; HWVER: a.b; HWID: n[; RDP: n]". The name is set whenever the line has a ";", even
// when a later field fails; RDP is optional and its outcome does not matter.
bool ParseHWInfo(const QString& line, QString& name, quint16& hwVersion, quint16& hwId,
                 quint8& rdp);
// "MODE: FIRM" or "MODE: BOOT" in any letter case; anything else gives TSTATE_UNKNOWN.
bool ParseDevState(const QString& line, TDevState& state);
// "SN: n", up to 64 bits.
bool ParseSerialNumber(const QString& line, quint64& serialNumber);

// One image's version line of the "version" answer.
struct TImageVersion {
    quint32 version = 0;  // a·2^24 + b·2^16 + c
    bool unsecure = false;
    bool corrupted = false;
};
// "FW: ..." or "BL: ..." (any case) holding a field "Version" a.b[.c]; the marks "(unsecure)"
// and "(corrupted)" anywhere in the line. Fills fw or bl by the line's prefix.
bool ParseVersion(const QString& line, TImageVersion& bl, TImageVersion& fw);
// "UID: <24 hexadecimal digits>"; anything but exactly 12 bytes leaves zeros.
bool ParseMCUID(const QString& line, std::array<quint8, 12>& uid);

// "%u.%.2u" of a 16-bit version; empty for 0.
QString FormatVersion16(quint16 version);
// "%u.%.2u.%.5u", or "%u.%.2u" when the third number is 0; empty for 0.
QString FormatVersion32(quint32 version);
// The serial number as shown: at least ten digits; empty for 0.
QString FormatSerialNumber(quint64 serialNumber);
// The connection clock: "hh:mm:ss", or "d:hh:mm:ss" once a day has passed (seconds taken
// modulo 365 days, negative as 0).
QString FormatConnectionClock(qint64 seconds);

// Application firmware below 1.0.700 does not know the default GNSS search mode.
inline constexpr quint32 kFirstGnssDefaultVersion = 16777916;

}  // namespace kvx
