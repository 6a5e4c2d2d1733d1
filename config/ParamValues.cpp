/*
 * Converts the field "Value" of a parameter answer line. Each reader passes through ConvertValue,
 * which finds the field with GetTagValue and only then applies one strict converter, so a missing
 * field leaves the output as it was. The signed reader wraps the unsigned one, and CopyToCharArray
 * copies a byte string into a fixed NUL-padded field.
 */
#include "config/ParamValues.h"

#include <algorithm>
#include <limits>

#include "config/ConfigValues.h"
#include "link/AnswerFields.h"

namespace kvx {

namespace {

// The && keeps `convert` from running on a missing field; on failure `value` holds whatever the
// converter left in it.
template <class T, class Convert>
bool ConvertValue(const QString& line, T& value, Convert convert) {
    QString text;
    return GetTagValue(line, QStringLiteral("Value"), text) && convert(text, value);
}

// A lone "-" leaves empty text, which TryStrToCardinal refuses.
bool TryStrToInt32(QStringView s, qint32& value) {
    bool negative = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negative = s.front() == u'-';
        s = s.sliced(1);
    }
    quint32 magnitude = 0;
    if (!TryStrToCardinal(s, magnitude))
        return false;
    const quint32 limit = negative ? quint32{1} << 31 : std::numeric_limits<qint32>::max();
    if (magnitude > limit)
        return false;
    // Negating in unsigned arithmetic reaches -2147483648 without overflow: magnitude 2147483648
    // gives 0u - 2^31 = 2^31, which converts to -2147483648.
    value = negative ? static_cast<qint32>(0u - magnitude) : static_cast<qint32>(magnitude);
    return true;
}

}  // namespace

bool GetValueU8(const QString& line, quint8& value) {
    return ConvertValue(line, value, TryStrToByte);
}

bool GetValueU16(const QString& line, quint16& value) {
    return ConvertValue(line, value, TryStrToWord);
}

bool GetValueU32(const QString& line, quint32& value) {
    return ConvertValue(line, value, TryStrToCardinal);
}

bool GetValueU64(const QString& line, quint64& value) {
    return ConvertValue(line, value, TryStrToUInt64);
}

bool GetValueI32(const QString& line, qint32& value) {
    return ConvertValue(line, value, TryStrToInt32);
}

bool GetValue8P8(const QString& line, quint16& value) {
    return ConvertValue(line, value, TryStrToVersion16);
}

bool GetValue8P8P16(const QString& line, quint32& value) {
    return ConvertValue(line, value, TryStrToVersion32);
}

bool GetValueStr(const QString& line, std::span<quint8> dest) {
    QString text;
    return GetTagValue(line, QStringLiteral("Value"), text) && StrToCharArray(dest, text);
}

void CopyToCharArray(std::span<const quint8> src, std::span<quint8> dest) {
    if (dest.empty())
        return;
    const auto end = std::find(src.begin(), src.end(), quint8{0});
    // One byte is held back for the NUL, which is also why an empty dest returns early; for
    // example, src "ABC" into 3 bytes gives "AB" and a NUL.
    const std::size_t count =
        std::min(static_cast<std::size_t>(end - src.begin()), dest.size() - 1);
    std::copy_n(src.begin(), count, dest.begin());
    std::fill(dest.begin() + static_cast<std::ptrdiff_t>(count), dest.end(), quint8{0});
}

}  // namespace kvx
