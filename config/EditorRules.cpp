/*
 * Converts between stored record values and what the editor's boxes and lists show: the GNSS
 * search mode is split into a Default tick and constellation ticks and rebuilt from them, the
 * impact threshold moves between thousandths and tenths, and the GNSS rate and MSD version move
 * between values and list indexes.
 */
#include "config/EditorRules.h"

#include <cmath>

#include "config/ConfigValues.h"

namespace kvx {

TGnssShown ShowGnssSearchMode(quint16 mode, quint32 firmwareVersion) {
    // A clear explicit bit means Default: mode 0 with firmware 0 (none learnt) shows Default
    // ticked with the reset ticks, 19.
    const bool ticked = (mode & kGnssExplicit) == 0;
    if (ticked && GnssDefaultAvailable(firmwareVersion))
        return {true, kGnssResetTicks};
    const quint16 bits = mode & (kGnssGps | kGnssGalileo | kGnssBeidou | kGnssQzss);
    return {ticked, static_cast<quint16>(bits | kGnssGlonass)};
}

quint16 TakeGnssSearchMode(bool defaultEnabled, bool defaultTicked, quint16 ticks,
                           quint32 firmwareVersion) {
    const quint16 bits = ticks & (kGnssGps | kGnssGalileo | kGnssBeidou | kGnssQzss | kGnssGlonass);
    if (!defaultEnabled)
        return bits;
    if (defaultTicked)
        return 0;
    // Known older firmware takes the bits as they are, so the reset ticks are stored there as 0.
    // Any other ticks gain bit 7: GPS and GLONASS, 17, become 145.
    if (bits == kGnssResetTicks && firmwareVersion != 0 &&
        firmwareVersion < kGnssDefaultModeFirmware)
        return 0;
    return static_cast<quint16>(bits | kGnssExplicit);
}

double Asi15ToBox(quint16 value) {
    // Integer division drops what lies below a hundred thousandths: 32345 gives 323, shown as
    // 32.3.
    return (value / 100) * 0.1;
}

quint16 Asi15FromBox(double boxValue) {
    if (!std::isfinite(boxValue) || boxValue <= 0)
        return 0;
    if (boxValue >= 6553.5)
        return 65535;
    const long long tenths = std::llround(boxValue * 10);
    return static_cast<quint16>(std::min<long long>(tenths * 100, 65535));
}

int GnssRateToIndex(quint16 rate) {
    switch (NormalizeGnssDataRate(rate)) {
        case 2:
            return 1;
        case 5:
            return 2;
        case 10:
            return 3;
        default:
            return 0;
    }
}

// Any index outside 1..3 gives 1 Hz.
quint16 GnssRateFromIndex(int index) {
    switch (index) {
        case 1:
            return 2;
        case 2:
            return 5;
        case 3:
            return 10;
        default:
            return 1;
    }
}

int MsdVersionToIndex(quint8 version, int itemCount) {
    const int index = ClampByte(version, 0, 2);
    return index < itemCount ? index : 0;
}

quint8 MsdVersionFromIndex(int index, int itemCount) {
    const int clamped = std::clamp(index, 0, std::max(itemCount, 0));
    return static_cast<quint8>(std::clamp(clamped, 0, 2));
}

}  // namespace kvx
