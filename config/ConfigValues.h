// Small value routines that every transfer of a configuration value uses: clamps, flag and rate
// normalisers, conversions between texts and fixed 8-bit character fields, the VIN copy and the
// unit's three-part APN value. Stateless; safe on any thread.
#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <span>

#include "config/ConfigData.h"

namespace kvx {

// 1 for any value but 0.
constexpr quint8 BoolToByte(quint8 value) {
    return value != 0 ? 1 : 0;
}

// Each clamp works at its own width only: a caller holding a wider number picks the clamp that
// fits the number, not the field, so that 65536 is not taken as 0 on its way into a 16-bit field.
template <class T>
constexpr T ClampTo(T value, T low, T high) {
    return value < low ? low : (value > high ? high : value);
}
constexpr quint8 ClampByte(quint8 value, quint8 low, quint8 high) {
    return ClampTo(value, low, high);
}
constexpr quint16 ClampWord(quint16 value, quint16 low, quint16 high) {
    return ClampTo(value, low, high);
}
constexpr quint32 ClampCardinal(quint32 value, quint32 low, quint32 high) {
    return ClampTo(value, low, high);
}
constexpr qint32 ClampInteger(qint32 value, qint32 low, qint32 high) {
    return ClampTo(value, low, high);
}

// The GNSS output rates the unit knows are 1, 2, 5 and 10 Hz; anything else means 1.
constexpr quint16 NormalizeGnssDataRate(quint16 rate) {
    return rate == 2 || rate == 5 || rate == 10 ? rate : 1;
}

// The characters of `field` before its first NUL (all of them when it has none), each byte the
// character of the same code.
QString CharArrayToStr(std::span<const quint8> field);

// Copies `text` into `field` followed by a NUL; the rest of the field is zeroed. True when the
// whole text fit: at most field.size() - 1 characters, none above code 255. Otherwise the
// characters before the first one that did not fit are kept. An empty field: false, nothing
// written.
bool StrToCharArray(std::span<quint8> field, QStringView text);

// The same copy for a VIN: a character other than 0-9 and A-Z without I, O and Q also ends it.
// True only when the whole text was copied and it has exactly 17 characters.
bool StrToVin(std::span<quint8> field, QStringView text);

// Splits the field "Value" of an answer line into the three parts of an access point. The value
// is empty, or two double quotes (all parts empty), or three double-quoted texts separated by
// commas with optional blanks around them; text after the third part is ignored. A part has no
// escape for a double quote and must fit its field. On false `apn` is left as it was.
bool ParseAPN(const QString& line, TAPN& apn);

}  // namespace kvx
