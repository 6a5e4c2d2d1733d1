#pragma once

#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <span>

namespace kvx {

// An answer line of the unit holds one character per received byte (codes 0..255) and reads
// "NAME: value; NAME: value". Every routine here is a stateless function, safe on any thread.
// Characters above 0xFF never count as digits, separators or letters.

// Removes characters with codes 0..32 at both ends (control bytes and blanks, as the unit pads).
// The view overload returns a part of its argument, so the argument must outlive the result.
QStringView Trim(QStringView text);
QString Trim(const QString& text);

// Finds the field `name` (letter case of A-Z ignored) and returns its trimmed value. The text
// between the last ';' and a ':' is the candidate name, so a colon inside a value only makes a
// longer name that matches nothing. The character right after the colon always belongs to the
// value, even a ';'. Value is empty whenever the result is false.
bool GetTagValue(const QString& line, const QString& name, QString& value);

// Strict decimal converters: ASCII digits only, leading zeros allowed, no blank, sign or prefix.
// A value above the type's range sets `value` to 0 and fails; any other failure leaves it as it
// was.
bool TryStrToByte(QStringView s, quint8& value);
bool TryStrToWord(QStringView s, quint16& value);
bool TryStrToCardinal(QStringView s, quint32& value);
bool TryStrToUInt64(QStringView s, quint64& value);

// "a.b" packed as a*256 + b, a and b 0..255. A number out of range sets `value` to 0; any other
// failure leaves it unchanged.
bool TryStrToVersion16(QStringView s, quint16& value);
// "a.b" or "a.b.c" packed as a*2^24 + b*2^16 + c, a and b 0..255, c 0..65535. A number out of
// range or a third "." without digits sets `value` to 0; any other failure leaves it unchanged.
bool TryStrToVersion32(QStringView s, quint32& value);

// At most 8 significant hexadecimal digits after optional leading white space (ASCII and
// Unicode separators); nothing may follow. `value` is 0 after every failure.
bool TryHexToCardinal(QStringView s, quint32& value);

// Converts pairs of hexadecimal digits, after leading codes 1..32, into `buffer` until it is full
// or a pair is not two digits. Returns the number of bytes stored; nothing beyond them is written.
int HexToBytes(QStringView text, std::span<quint8> buffer);

// Two upper-case hexadecimal digits per byte, high digit first, no separators.
QString BytesToHex(std::span<const quint8> data);

// The value of exactly `n` hexadecimal digits at the start of `p`, or -1 when one is not a digit,
// fewer than `n` characters are there, or a ninth significant digit would follow. The arithmetic
// is 32-bit, so eight digits with the top bit set come out negative; callers read 2 or 4 digits.
// `n` of 0 or less gives 0.
int HexToInt(QStringView p, int n);

// Converts the trimmed hexadecimal text after the line's first ':' into `buffer`. True only when
// the whole buffer was filled; the bytes converted stay in it either way. A line without a colon,
// or starting with one, gives false.
bool ParseHexData(const QString& line, std::span<quint8> buffer);

}  // namespace kvx
