#include "link/AnswerFields.h"

#include <algorithm>
#include <array>
#include <climits>
#include <limits>

#include "text/HexDigit.h"

namespace kvx {

namespace {

// All tests work on the full UTF-16 code so that, say, U+0130 is never mistaken for '0'.
bool IsBlankOrControl(QChar c) {
    return c.unicode() <= u' ';
}

bool IsDecimalDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

char16_t UpperAscii(char16_t u) {
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - (u'a' - u'A')) : u;
}

bool SameNameIgnoringAsciiCase(QStringView a, QStringView b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](QChar x, QChar y) {
        return UpperAscii(x.unicode()) == UpperAscii(y.unicode());
    });
}

// The white space a hexadecimal number may start with: the ASCII controls TAB to CR, blank,
// NEL, no-break space and every Unicode space, line and paragraph separator.
bool IsLeadingHexSpace(QChar c) {
    const char16_t u = c.unicode();
    if (u == u' ' || (u >= u'\t' && u <= u'\r') || u == 0x85 || u == 0xA0)
        return true;
    switch (c.category()) {
        case QChar::Separator_Space:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return true;
        default:
            return false;
    }
}

enum class DigitRun { Fits, TooLarge };

// Reads the run of decimal digits at `pos` and leaves `pos` on the first other character. Stops
// as soon as the number passes `max`, which is how the converters tell an out-of-range value
// (Value := 0) from a malformed one.
DigitRun ReadDecimal(QStringView s, qsizetype& pos, quint64 max, quint64& number) {
    number = 0;
    for (; pos < s.size() && IsDecimalDigit(s[pos]); ++pos) {
        const quint64 digit = s[pos].unicode() - u'0';
        if (number > (max - digit) / 10)
            return DigitRun::TooLarge;
        number = number * 10 + digit;
    }
    return DigitRun::Fits;
}

template <typename T>
bool TryStrToUnsigned(QStringView s, T& value) {
    if (s.isEmpty() || !IsDecimalDigit(s.front()))
        return false;
    qsizetype pos = 0;
    quint64 number = 0;
    if (ReadDecimal(s, pos, std::numeric_limits<T>::max(), number) == DigitRun::TooLarge) {
        value = 0;
        return false;
    }
    if (pos != s.size())
        return false;
    value = static_cast<T>(number);
    return true;
}

enum class VersionPart { Read, Malformed, TooLarge };

// Reads "a.b", both 0..255, from the start of `s` and leaves `pos` after b.
VersionPart ReadMajorMinor(QStringView s, qsizetype& pos, quint64& a, quint64& b) {
    pos = 0;
    if (s.isEmpty() || !IsDecimalDigit(s.front()))
        return VersionPart::Malformed;
    if (ReadDecimal(s, pos, 255, a) == DigitRun::TooLarge)
        return VersionPart::TooLarge;
    if (pos >= s.size() || s[pos] != u'.')
        return VersionPart::Malformed;
    ++pos;
    if (pos >= s.size() || !IsDecimalDigit(s[pos]))
        return VersionPart::Malformed;
    if (ReadDecimal(s, pos, 255, b) == DigitRun::TooLarge)
        return VersionPart::TooLarge;
    return VersionPart::Read;
}

// Reads "a.b" at the start of a version; a number too large clears the value.
template <class T>
bool ReadVersionHead(QStringView s, qsizetype& pos, quint64& a, quint64& b, T& value) {
    switch (ReadMajorMinor(s, pos, a, b)) {
        case VersionPart::TooLarge:
            value = 0;
            return false;
        case VersionPart::Malformed:
            return false;
        case VersionPart::Read:
            return true;
    }
    return false;
}

}  // namespace

QStringView Trim(QStringView text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsBlankOrControl(text[begin]))
        ++begin;
    while (end > begin && IsBlankOrControl(text[end - 1]))
        --end;
    return text.sliced(begin, end - begin);
}

QString Trim(const QString& text) {
    return Trim(QStringView(text)).toString();
}

bool GetTagValue(const QString& line, const QString& name, QString& value) {
    value.clear();
    const QStringView text(line);
    qsizetype nameStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u';') {
            nameStart = i + 1;
            continue;
        }
        if (text[i] != u':' ||
            !SameNameIgnoringAsciiCase(Trim(text.sliced(nameStart, i - nameStart)), name))
            continue;
        // The unit writes "NAME: value", so the character after the colon is taken unseen.
        const qsizetype valueStart = i + 1;
        qsizetype valueEnd = text.size();
        for (qsizetype j = i + 2; j < text.size(); ++j) {
            if (text[j] == u';') {
                valueEnd = j;
                break;
            }
        }
        value = Trim(text.sliced(valueStart, valueEnd - valueStart)).toString();
        return true;
    }
    return false;
}

bool TryStrToByte(QStringView s, quint8& value) {
    return TryStrToUnsigned(s, value);
}

bool TryStrToWord(QStringView s, quint16& value) {
    return TryStrToUnsigned(s, value);
}

bool TryStrToCardinal(QStringView s, quint32& value) {
    return TryStrToUnsigned(s, value);
}

bool TryStrToUInt64(QStringView s, quint64& value) {
    return TryStrToUnsigned(s, value);
}

bool TryStrToVersion16(QStringView s, quint16& value) {
    qsizetype pos = 0;
    quint64 a = 0;
    quint64 b = 0;
    if (!ReadVersionHead(s, pos, a, b, value))
        return false;
    if (pos != s.size())
        return false;
    value = static_cast<quint16>(a << 8 | b);
    return true;
}

bool TryStrToVersion32(QStringView s, quint32& value) {
    qsizetype pos = 0;
    quint64 a = 0;
    quint64 b = 0;
    if (!ReadVersionHead(s, pos, a, b, value))
        return false;
    quint64 c = 0;
    if (pos < s.size() && s[pos] == u'.') {
        ++pos;
        // Unlike a missing minor number, a third "." without digits clears the value.
        if (pos >= s.size() || !IsDecimalDigit(s[pos]) ||
            ReadDecimal(s, pos, 65535, c) == DigitRun::TooLarge) {
            value = 0;
            return false;
        }
    }
    if (pos != s.size())
        return false;
    value = static_cast<quint32>(a << 24 | b << 16 | c);
    return true;
}

bool TryHexToCardinal(QStringView s, quint32& value) {
    value = 0;
    qsizetype pos = 0;
    while (pos < s.size() && IsLeadingHexSpace(s[pos]))
        ++pos;
    if (pos == s.size())
        return false;
    quint32 number = 0;
    for (; pos < s.size(); ++pos) {
        const int digit = HexDigitValue(s[pos]);
        if (number >= 1u << 28 || digit < 0)
            return false;
        number = number << 4 | static_cast<quint32>(digit);
    }
    value = number;
    return true;
}

int HexToBytes(QStringView text, std::span<quint8> buffer) {
    qsizetype pos = 0;
    while (pos < text.size() && text[pos].unicode() >= 1 && text[pos].unicode() <= 32)
        ++pos;
    const std::size_t limit = std::min<std::size_t>(buffer.size(), INT_MAX);
    std::size_t count = 0;
    for (; count < limit && pos + 1 < text.size(); ++count, pos += 2) {
        const int high = HexDigitValue(text[pos]);
        const int low = HexDigitValue(text[pos + 1]);
        if (high < 0 || low < 0)
            break;
        buffer[count] = static_cast<quint8>(high << 4 | low);
    }
    return static_cast<int>(count);
}

namespace {

// The two digits of every byte value, as one pair of characters: a firmware image goes out as
// hexadecimal text, so this is the tool's own cost per byte of an update.
struct THexPairs {
    std::array<std::array<char16_t, 2>, 256> pairs{};
    constexpr THexPairs() {
        constexpr char16_t kDigits[] = u"0123456789ABCDEF";
        for (std::size_t b = 0; b < pairs.size(); ++b)
            pairs[b] = {kDigits[b >> 4], kDigits[b & 0x0F]};
    }
};
constexpr THexPairs kHexPairs;

}  // namespace

QString BytesToHex(std::span<const quint8> data) {
    QString text(static_cast<qsizetype>(data.size() * 2), Qt::Uninitialized);
    auto* out = reinterpret_cast<char16_t*>(text.data());
    for (const quint8 byte : data) {
        const auto& pair = kHexPairs.pairs[byte];
        out[0] = pair[0];
        out[1] = pair[1];
        out += 2;
    }
    return text;
}

int HexToInt(QStringView p, int n) {
    if (n <= 0)
        return 0;
    if (p.size() < n)
        return -1;
    quint32 number = 0;
    for (int i = 0; i < n; ++i) {
        const int digit = HexDigitValue(p[i]);
        if (number >= 1u << 28 || digit < 0)
            return -1;
        number = number << 4 | static_cast<quint32>(digit);
    }
    // Two's complement, as the 32-bit arithmetic it mirrors (well defined since C++20).
    return static_cast<int>(number);
}

bool ParseHexData(const QString& line, std::span<quint8> buffer) {
    const qsizetype colon = line.indexOf(u':');
    if (colon <= 0)
        return false;
    const int converted = HexToBytes(Trim(QStringView(line).sliced(colon + 1)), buffer);
    return static_cast<std::size_t>(converted) == buffer.size();
}

}  // namespace kvx
