// Drives the answer-field routines and value converters with arbitrary answer lines and checks
// each result against a plain reference built from std::from_chars and QString searches.
//
// Input: the answer line, then optionally LF and the field name to look for (a unit's line never
// holds LF). Without LF the name is the text before the line's first colon, so the field is
// usually there. Every input runs as one character per byte, as on the wire, and once more
// decoded as UTF-8 so that characters above 0xFF (other scripts' digits, Unicode spaces,
// characters whose low byte looks like ':' or '0') reach the routines too.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "FuzzCheck.h"
#include "link/AnswerFields.h"

namespace {

constexpr quint64 kUnset = 0xA5A5A5A5A5A5A5A5;
constexpr quint8 kUntouched = 0x5A;
constexpr std::size_t kGuard = 16;

bool IsAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool IsHexDigit(QChar c) {
    return IsAsciiDigit(c) || (c.unicode() >= u'A' && c.unicode() <= u'F') ||
           (c.unicode() >= u'a' && c.unicode() <= u'f');
}

bool AllOf(QStringView s, bool (*test)(QChar)) {
    return std::all_of(s.begin(), s.end(), test);
}

// The value of a run of ASCII (hexa)decimal digits, or nothing when it does not fit 64 bits.
std::optional<quint64> NumberOf(QStringView digits, int base) {
    const QByteArray ascii = digits.toLatin1();
    quint64 number = 0;
    const auto [end, error] =
        std::from_chars(ascii.constData(), ascii.constData() + ascii.size(), number, base);
    if (error != std::errc())
        return std::nullopt;
    KVX_FUZZ_CHECK(end == ascii.constData() + ascii.size());
    return number;
}

QStringView WithoutLeadingZeros(QStringView digits) {
    while (!digits.isEmpty() && digits.front() == u'0')
        digits = digits.sliced(1);
    return digits;
}

QString AsciiUpper(QStringView s) {
    QString result = s.toString();
    for (QChar& c : result) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
    }
    return result;
}

QString SwapAsciiCase(QStringView s) {
    QString result = s.toString();
    for (QChar& c : result) {
        if (c.unicode() >= u'a' && c.unicode() <= u'z')
            c = QChar(c.unicode() - (u'a' - u'A'));
        else if (c.unicode() >= u'A' && c.unicode() <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    }
    return result;
}

bool IsTrimmed(QStringView s) {
    return s.isEmpty() || (s.front().unicode() > 32 && s.back().unicode() > 32);
}

void CheckTrim(QStringView s) {
    const QStringView trimmed = kvx::Trim(s);
    KVX_FUZZ_CHECK(IsTrimmed(trimmed));
    const qsizetype begin = trimmed.isEmpty() ? s.size() : trimmed.data() - s.data();
    KVX_FUZZ_CHECK(begin >= 0 && begin + trimmed.size() <= s.size());
    const auto isCut = [](QChar c) { return c.unicode() <= 32; };
    KVX_FUZZ_CHECK(std::all_of(s.begin(), s.begin() + begin, isCut));
    KVX_FUZZ_CHECK(std::all_of(s.begin() + begin + trimmed.size(), s.end(), isCut));
}

// The field search restated with QString's own searches: the first colon whose candidate name
// (from the last ';' before it) matches gives the value up to the next ';' from two places on.
std::optional<QString> ExpectedTagValue(const QString& line, const QString& name) {
    const QString wanted = AsciiUpper(name);
    for (qsizetype colon = line.indexOf(u':'); colon >= 0; colon = line.indexOf(u':', colon + 1)) {
        const qsizetype start = colon == 0 ? 0 : line.lastIndexOf(u';', colon - 1) + 1;
        if (AsciiUpper(kvx::Trim(QStringView(line).sliced(start, colon - start))) != wanted)
            continue;
        qsizetype end = colon + 2 <= line.size() ? line.indexOf(u';', colon + 2) : -1;
        if (end < 0)
            end = line.size();
        return kvx::Trim(QStringView(line).sliced(colon + 1, end - colon - 1)).toString();
    }
    return std::nullopt;
}

QString CheckGetTagValue(const QString& line, const QString& name) {
    QString value = QStringLiteral("stale");
    const bool found = kvx::GetTagValue(line, name, value);
    const std::optional<QString> expected = ExpectedTagValue(line, name);
    KVX_FUZZ_CHECK(found == expected.has_value());
    KVX_FUZZ_CHECK(found ? value == *expected : value.isEmpty());
    KVX_FUZZ_CHECK(IsTrimmed(value));
    // Only the character right after the colon may be a ';' of the value.
    KVX_FUZZ_CHECK(value.indexOf(u';', 1) < 0);

    // A well-formed field put in front of the line is found whatever follows, under any ASCII
    // letter case of its name.
    if (!name.contains(u':') && !name.contains(u';') && IsTrimmed(name)) {
        QString fieldValue = line.left(64);
        fieldValue.replace(u';', u',');
        fieldValue = kvx::Trim(fieldValue);
        QString found2;
        const QString line2 = name + QStringLiteral(": ") + fieldValue + u';' + line;
        KVX_FUZZ_CHECK(kvx::GetTagValue(line2, SwapAsciiCase(name), found2));
        KVX_FUZZ_CHECK(found2 == fieldValue);
    }
    return value;
}

template <typename T>
void CheckDecimal(QStringView s, bool (*convert)(QStringView, T&)) {
    const T unset = static_cast<T>(kUnset);
    T value = unset;
    const bool ok = convert(s, value);
    const qsizetype run = std::find_if_not(s.begin(), s.end(), IsAsciiDigit) - s.begin();
    if (run == 0) {
        KVX_FUZZ_CHECK(!ok && value == unset);
        return;
    }
    const std::optional<quint64> number = NumberOf(s.first(run), 10);
    if (!number || *number > std::numeric_limits<T>::max())
        KVX_FUZZ_CHECK(!ok && value == 0);
    else if (run != s.size())
        KVX_FUZZ_CHECK(!ok && value == unset);
    else
        KVX_FUZZ_CHECK(ok && value == *number);
}

// The numbers of a version text when it is well formed: parts.size() runs of digits joined by
// ".", each within its limit.
std::optional<std::vector<quint64>> VersionParts(QStringView s, std::span<const quint64> limits) {
    std::vector<quint64> numbers;
    for (const QStringView part : s.split(u'.')) {
        if (numbers.size() == limits.size() || part.isEmpty() || !AllOf(part, IsAsciiDigit))
            return std::nullopt;
        const std::optional<quint64> number = NumberOf(part, 10);
        if (!number || *number > limits[numbers.size()])
            return std::nullopt;
        numbers.push_back(*number);
    }
    if (numbers.size() < 2)
        return std::nullopt;
    return numbers;
}

// Whether a failing version conversion clears the value rather than leaving it: a number out of
// range does, and so does a third "." without digits. Reading stops at the first fault.
bool VersionFailureClears(QStringView s, bool threeParts) {
    qsizetype pos = 0;
    const auto digitRun = [&]() -> std::optional<quint64> {
        const qsizetype end = std::find_if_not(s.begin() + pos, s.end(), IsAsciiDigit) - s.begin();
        if (end == pos)
            return std::nullopt;
        const std::optional<quint64> number = NumberOf(s.sliced(pos, end - pos), 10);
        pos = end;
        return number.value_or(std::numeric_limits<quint64>::max());
    };
    const auto a = digitRun();
    if (!a || *a > 255)
        return a.has_value();
    if (pos == s.size() || s[pos] != u'.')
        return false;
    ++pos;
    const auto b = digitRun();
    if (!b || *b > 255)
        return b.has_value();
    if (!threeParts || pos == s.size() || s[pos] != u'.')
        return false;
    ++pos;
    const auto c = digitRun();
    return !c || *c > 65535;
}

// limits has two entries for the 16-bit version (a.b) and three for the 32-bit one (a.b[.c]).
template <typename T>
void CheckVersion(QStringView s, bool (*convert)(QStringView, T&),
                  std::span<const quint64> limits) {
    const bool wide = limits.size() == 3;
    const T unset = static_cast<T>(kUnset);
    T value = unset;
    const bool ok = convert(s, value);
    const auto parts = VersionParts(s, limits);
    KVX_FUZZ_CHECK(ok == parts.has_value());
    if (!ok) {
        KVX_FUZZ_CHECK(value == (VersionFailureClears(s, wide) ? T{0} : unset));
        return;
    }
    const std::vector<quint64>& p = *parts;
    KVX_FUZZ_CHECK(
        value == (wide ? p[0] << 24 | p[1] << 16 | (p.size() == 3 ? p[2] : 0) : p[0] << 8 | p[1]));
    // The value's own text form reads back to the same value.
    const QString text = wide ? QStringLiteral("%1.%2.%3")
                                    .arg(value >> 24)
                                    .arg(value >> 16 & 0xFF)
                                    .arg(value & 0xFFFF)
                              : QStringLiteral("%1.%2").arg(value >> 8).arg(value & 0xFF);
    T again = 0;
    KVX_FUZZ_CHECK(convert(text, again) && again == value);
}

void CheckVersions(QStringView s) {
    static constexpr quint64 kVersion16[] = {255, 255};
    static constexpr quint64 kVersion32[] = {255, 255, 65535};
    CheckVersion<quint16>(s, kvx::TryStrToVersion16, kVersion16);
    CheckVersion<quint32>(s, kvx::TryStrToVersion32, kVersion32);
}

// At most eight significant digits, i.e. the number fits 32 bits.
std::optional<quint32> HexNumber(QStringView digits) {
    if (digits.isEmpty() || !AllOf(digits, IsHexDigit))
        return std::nullopt;
    const QStringView significant = WithoutLeadingZeros(digits);
    if (significant.size() > 8)
        return std::nullopt;
    return significant.isEmpty() ? 0 : static_cast<quint32>(*NumberOf(significant, 16));
}

void CheckHexToCardinal(QStringView s) {
    quint32 value = static_cast<quint32>(kUnset);
    const bool ok = kvx::TryHexToCardinal(s, value);
    // QChar::isSpace is exactly the set the converter skips: TAB..CR, blank, NEL, no-break space
    // and the Unicode separators.
    const qsizetype start =
        std::find_if_not(s.begin(), s.end(), [](QChar c) { return c.isSpace(); }) - s.begin();
    const std::optional<quint32> expected = HexNumber(s.sliced(start));
    KVX_FUZZ_CHECK(ok == expected.has_value());
    KVX_FUZZ_CHECK(value == expected.value_or(0));
}

void CheckHexToInt(QStringView s) {
    const int counts[] = {-1, 0, 1, 2,
                          4,  8, 9, static_cast<int>(std::min<qsizetype>(s.size(), 64))};
    for (const int n : counts) {
        int expected = 0;
        if (n > 0) {
            const std::optional<quint32> number =
                s.size() < n ? std::nullopt : HexNumber(s.first(n));
            expected = number ? static_cast<int>(*number) : -1;
        }
        KVX_FUZZ_CHECK(kvx::HexToInt(s, n) == expected);
    }
}

struct GuardedBuffer {
    explicit GuardedBuffer(std::size_t count) : storage(count + 2 * kGuard, kUntouched) {}
    std::span<quint8> Span() {
        return std::span(storage).subspan(kGuard, storage.size() - 2 * kGuard);
    }
    bool UntouchedFrom(std::size_t index) const {
        return std::all_of(storage.begin() + static_cast<std::ptrdiff_t>(kGuard + index),
                           storage.end(), [](quint8 b) { return b == kUntouched; }) &&
               std::all_of(storage.begin(), storage.begin() + kGuard,
                           [](quint8 b) { return b == kUntouched; });
    }
    std::vector<quint8> storage;
};

void CheckHexToBytes(QStringView s) {
    qsizetype start = 0;
    while (start < s.size() && s[start].unicode() >= 1 && s[start].unicode() <= 32)
        ++start;
    const std::size_t counts[] = {0, 1, 3, 8, static_cast<std::size_t>(s.size() / 2 + 1)};
    for (const std::size_t count : counts) {
        GuardedBuffer buffer(count);
        const int converted = kvx::HexToBytes(s, buffer.Span());
        KVX_FUZZ_CHECK(converted >= 0 && static_cast<std::size_t>(converted) <= count);
        const auto n = static_cast<qsizetype>(converted);
        KVX_FUZZ_CHECK(buffer.UntouchedFrom(static_cast<std::size_t>(converted)));
        // The bytes are the input's hex prefix; it stops early only at a pair that is not two
        // digits.
        const QStringView digits = s.sliced(start, std::min(2 * n, s.size() - start));
        KVX_FUZZ_CHECK(kvx::BytesToHex(buffer.Span().first(static_cast<std::size_t>(n))) ==
                       AsciiUpper(digits));
        if (static_cast<std::size_t>(converted) < count) {
            const QStringView next = s.sliced(start + 2 * n);
            KVX_FUZZ_CHECK(next.size() < 2 || !IsHexDigit(next[0]) || !IsHexDigit(next[1]));
        }
    }
}

void CheckParseHexData(const QString& line) {
    const qsizetype colon = line.indexOf(u':');
    for (const std::size_t count : {std::size_t{0}, std::size_t{4}, std::size_t{16}}) {
        GuardedBuffer buffer(count);
        const bool ok = kvx::ParseHexData(line, buffer.Span());
        if (colon <= 0) {
            KVX_FUZZ_CHECK(!ok && buffer.UntouchedFrom(0));
            continue;
        }
        GuardedBuffer expected(count);
        const int converted =
            kvx::HexToBytes(kvx::Trim(QStringView(line).sliced(colon + 1)), expected.Span());
        KVX_FUZZ_CHECK(ok == (static_cast<std::size_t>(converted) == count));
        KVX_FUZZ_CHECK(buffer.storage == expected.storage);
    }
}

void CheckBytesToHex(const uint8_t* data, size_t size) {
    const std::span<const quint8> bytes(data, size);
    const QString text = kvx::BytesToHex(bytes);
    const QByteArray raw(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    KVX_FUZZ_CHECK(text == QString::fromLatin1(raw.toHex().toUpper()));
    std::vector<quint8> back(size);
    KVX_FUZZ_CHECK(kvx::HexToBytes(text, back) == static_cast<int>(size));
    KVX_FUZZ_CHECK(std::equal(back.begin(), back.end(), bytes.begin(), bytes.end()));
}

void CheckConverters(QStringView text) {
    // An exact-size heap copy without a terminator, so that the sanitizer sees any read past the
    // end of the view.
    const std::vector<QChar> copy(text.begin(), text.end());
    const QStringView s(copy.data(), static_cast<qsizetype>(copy.size()));
    CheckTrim(s);
    CheckDecimal<quint8>(s, kvx::TryStrToByte);
    CheckDecimal<quint16>(s, kvx::TryStrToWord);
    CheckDecimal<quint32>(s, kvx::TryStrToCardinal);
    CheckDecimal<quint64>(s, kvx::TryStrToUInt64);
    CheckVersions(s);
    CheckHexToCardinal(s);
    CheckHexToInt(s);
    CheckHexToBytes(s);
}

void CheckText(const QString& input) {
    const qsizetype lineFeed = input.indexOf(u'\n');
    const QString line = lineFeed < 0 ? input : input.left(lineFeed);
    QString name;
    if (lineFeed >= 0)
        name = input.sliced(lineFeed + 1);
    else if (const qsizetype colon = line.indexOf(u':'); colon > 0)
        name = kvx::Trim(line.left(colon));

    const QString value = CheckGetTagValue(line, name);
    CheckConverters(value);
    CheckConverters(line);
    CheckParseHexData(line);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    CheckText(QString::fromLatin1(bytes));
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }))
        CheckText(QString::fromUtf8(bytes));
    CheckBytesToHex(data, size);
    return 0;
}
