#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace kvx {

// Text files written by the tool's users come from Windows machines: a byte-order mark selects
// UTF-8, UTF-16LE or UTF-16BE (the mark itself is dropped); without one the bytes are in the
// Windows-1251 code page. Malformed input never fails: bad sequences become replacement
// characters and a dangling odd byte of UTF-16 is dropped.
QString DecodeText(QByteArrayView bytes);

// Windows-1251 (Cyrillic, "°", the usual Windows punctuation) to and from Unicode. A character
// the code page cannot hold is written as '?'.
QString DecodeCp1251(QByteArrayView bytes);
QByteArray EncodeCp1251(QStringView text);

}  // namespace kvx
