// The value of a parameter answer line ("Name: LOG; Value: 3"): its field "Value" (name matched
// in any letter case) converted strictly in one form. Each parser returns false when the line
// has no such field or its text does not convert (an empty text never converts to a number);
// the output is meaningful only after true. Stateless; safe on any thread.
#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace kvx {

bool GetValueU8(const QString& line, quint8& value);
bool GetValueU16(const QString& line, quint16& value);
bool GetValueU32(const QString& line, quint32& value);
bool GetValueU64(const QString& line, quint64& value);
// An optional "+" or "-" and decimal digits, within -2147483648..2147483647.
bool GetValueI32(const QString& line, qint32& value);
// "a.b", packed a * 256 + b.
bool GetValue8P8(const QString& line, quint16& value);
// "a.b" or "a.b.c", packed a * 2^24 + b * 2^16 + c.
bool GetValue8P8P16(const QString& line, quint32& value);
// The text into `dest` (whose size is the largest the caller takes, the NUL included), as
// StrToCharArray stores it: true when it has at most dest.size() - 1 characters, none above
// code 255. An empty text gives true and an empty string.
bool GetValueStr(const QString& line, std::span<quint8> dest);

// Copies `src` up to its first NUL (all of it when it has none), at most dest.size() - 1 bytes,
// then fills `dest` with NUL to its end, so that exactly dest.size() bytes are written. An empty
// `src` gives dest.size() NUL bytes; an empty `dest` is left alone.
void CopyToCharArray(std::span<const quint8> src, std::span<quint8> dest);

}  // namespace kvx
