// Rules of the configuration editor that need no widgets: the GNSS search-mode rule, and the
// conversions of the few fields that a plain number box or check box does not show as they are.
#pragma once

#include <QtGlobal>

namespace kvx {

// Firmware before 1.0.700 knows no "default" search mode: it takes the constellation bits as
// they are.
inline constexpr quint32 kGnssDefaultModeFirmware = 0x010002BC;

// Constellation bits of the search mode; bit 7 marks an explicit choice.
inline constexpr quint16 kGnssGps = 1;
inline constexpr quint16 kGnssGalileo = 2;
inline constexpr quint16 kGnssBeidou = 4;
inline constexpr quint16 kGnssQzss = 8;
inline constexpr quint16 kGnssGlonass = 16;
inline constexpr quint16 kGnssExplicit = 128;
// The ticks every reset of the constellation boxes gives.
inline constexpr quint16 kGnssResetTicks = kGnssGlonass | kGnssGps | kGnssGalileo;

// True when the connected firmware (0: none learnt) offers the default search mode.
constexpr bool GnssDefaultAvailable(quint32 firmwareVersion) {
    return firmwareVersion == 0 || firmwareVersion >= kGnssDefaultModeFirmware;
}

// What the search-mode boxes show for a stored mode.
struct TGnssShown {
    bool defaultTicked;
    quint16 ticks;  // the constellation boxes' ticks (GLONASS always ticked)
};
TGnssShown ShowGnssSearchMode(quint16 mode, quint32 firmwareVersion);

// The mode taken back from the boxes: `ticks` are the ticked constellation boxes. Whether the
// Default box counts is its own enabled state, which stays as the last identified unit set it
// when a later identification fails and forgets the firmware version.
quint16 TakeGnssSearchMode(bool defaultEnabled, bool defaultTicked, quint16 ticks,
                           quint32 firmwareVersion);

// The impact threshold is held in thousandths of g and shown in tenths.
double Asi15ToBox(quint16 value);
// Taken back with integer arithmetic on the box's tenths, so 32.3 gives 32300 exactly.
quint16 Asi15FromBox(double boxValue);

// The GNSS output rate's list: 1, 2, 5 and 10 Hz.
int GnssRateToIndex(quint16 rate);
quint16 GnssRateFromIndex(int index);

// The MSD format version list has three items; a stored version shows clamped to them.
int MsdVersionToIndex(quint8 version, int itemCount);
quint8 MsdVersionFromIndex(int index, int itemCount);

}  // namespace kvx
