// Drives the parsers of a parameter's "Value" field and the copies into 8-bit text fields with
// arbitrary answer lines, and checks each result against a plain reference written here.
//
// Input: the answer line. It runs as one character per byte, as on the wire, and once more
// decoded as UTF-8 so that characters above 0xFF reach the parsers too. The line's bytes also
// serve as the source of the raw copies.
#include <QByteArray>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "FieldFuzz.h"
#include "FuzzCheck.h"
#include "config/ConfigValues.h"
#include "config/ParamValues.h"
#include "link/AnswerFields.h"

namespace {

using kvxfuzz::ExpectedField;
using kvxfuzz::Guarded;

bool IsAsciiDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

// The number of a run of ASCII digits, or nothing when it is not one or passes `max`.
std::optional<quint64> Decimal(QStringView s, quint64 max) {
    if (s.isEmpty() || !std::all_of(s.begin(), s.end(), IsAsciiDigit))
        return std::nullopt;
    quint64 n = 0;
    for (const QChar c : s) {
        const quint64 digit = c.unicode() - u'0';
        if (n > (max - digit) / 10)
            return std::nullopt;
        n = n * 10 + digit;
    }
    return n;
}

template <class T, bool (*Parse)(const QString&, T&)>
void CheckUnsigned(const QString& line, const std::optional<QString>& field, quint64 max) {
    T value{};
    const bool ok = Parse(line, value);
    const std::optional<quint64> expected = field ? Decimal(*field, max) : std::nullopt;
    KVX_FUZZ_CHECK(ok == expected.has_value());
    if (ok)
        KVX_FUZZ_CHECK(value == *expected);
}

void CheckSigned(const QString& line, const std::optional<QString>& field) {
    qint32 value = 0;
    const bool ok = kvx::GetValueI32(line, value);
    std::optional<qint64> expected;
    if (field) {
        QStringView digits(*field);
        const bool negative = digits.startsWith(u'-');
        if (negative || digits.startsWith(u'+'))
            digits = digits.sliced(1);
        if (const auto n = Decimal(digits, negative ? 2147483648u : 2147483647u))
            expected = negative ? -static_cast<qint64>(*n) : static_cast<qint64>(*n);
    }
    KVX_FUZZ_CHECK(ok == expected.has_value());
    if (ok)
        KVX_FUZZ_CHECK(value == *expected);
}

void CheckVersions(const QString& line, const std::optional<QString>& field) {
    quint16 v16 = 0;
    quint16 ref16 = 0;
    KVX_FUZZ_CHECK(kvx::GetValue8P8(line, v16) == (field && kvx::TryStrToVersion16(*field, ref16)));
    quint32 v32 = 0;
    quint32 ref32 = 0;
    const bool ok32 = kvx::GetValue8P8P16(line, v32);
    KVX_FUZZ_CHECK(ok32 == (field && kvx::TryStrToVersion32(*field, ref32)));
    if (ok32)
        KVX_FUZZ_CHECK(v32 == ref32);
}

void CheckStr(const QString& line, const std::optional<QString>& field) {
    for (const std::size_t size :
         {std::size_t{1}, std::size_t{2}, std::size_t{16}, std::size_t{18}, std::size_t{32}}) {
        Guarded buffer(size);
        const bool ok = kvx::GetValueStr(line, buffer.Inner());
        KVX_FUZZ_CHECK(buffer.GuardsIntact());
        if (!field) {
            KVX_FUZZ_CHECK(!ok);
            continue;
        }
        std::vector<quint8> expected;
        KVX_FUZZ_CHECK(ok == ExpectedField(*field, size, expected));
        KVX_FUZZ_CHECK(std::equal(expected.begin(), expected.end(), buffer.Inner().begin()));
        // A NUL inside the text ends it in the field, as every reader of the field sees it.
        if (ok)
            KVX_FUZZ_CHECK(kvx::CharArrayToStr(buffer.Inner()) == field->section(QChar(0), 0, 0));
    }
}

void CheckVin(QStringView text) {
    Guarded field(18);
    const bool ok = kvx::StrToVin(field.Inner(), text);
    KVX_FUZZ_CHECK(field.GuardsIntact());
    const QString stored = kvx::CharArrayToStr(field.Inner());
    KVX_FUZZ_CHECK(text.startsWith(stored));
    KVX_FUZZ_CHECK(ok == (stored.size() == 17 && text.size() == 17));
    for (const QChar c : stored) {
        const char16_t u = c.unicode();
        KVX_FUZZ_CHECK((u >= u'0' && u <= u'9') ||
                       (u >= u'A' && u <= u'Z' && u != u'I' && u != u'O' && u != u'Q'));
    }
}

void CheckLine(const QString& line) {
    QString value;
    std::optional<QString> field;
    if (kvx::GetTagValue(line, QStringLiteral("Value"), value))
        field = value;
    CheckUnsigned<quint8, kvx::GetValueU8>(line, field, 0xFF);
    CheckUnsigned<quint16, kvx::GetValueU16>(line, field, 0xFFFF);
    CheckUnsigned<quint32, kvx::GetValueU32>(line, field, 0xFFFFFFFF);
    CheckUnsigned<quint64, kvx::GetValueU64>(line, field, ~quint64{0});
    CheckSigned(line, field);
    CheckVersions(line, field);
    CheckStr(line, field);
    CheckVin(line);
    if (field)
        CheckVin(*field);
}

void CheckCopy(std::span<const quint8> src) {
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{18}, src.size() + 1}) {
        Guarded dest(size);
        kvx::CopyToCharArray(src, dest.Inner());
        KVX_FUZZ_CHECK(dest.GuardsIntact());
        if (size == 0)
            continue;
        const std::size_t length = std::min<std::size_t>(
            std::find(src.begin(), src.end(), quint8{0}) - src.begin(), size - 1);
        KVX_FUZZ_CHECK(std::equal(src.begin(), src.begin() + static_cast<std::ptrdiff_t>(length),
                                  dest.Inner().begin()));
        KVX_FUZZ_CHECK(std::all_of(dest.Inner().begin() + static_cast<std::ptrdiff_t>(length),
                                   dest.Inner().end(), [](quint8 b) { return b == 0; }));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvxfuzz::ForEachReading(data, size, CheckLine);
    CheckCopy(std::span(data, size));
    return 0;
}
