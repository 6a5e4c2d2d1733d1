// Drives the parser of the unit's three-part APN value with arbitrary answer lines and checks it
// against a reference that follows the value's grammar step by step.
//
// Input: the answer line, as one character per byte (as on the wire) and once more decoded as
// UTF-8 so that characters above 0xFF reach the parser too. Inputs without a "Value" field are
// also tried as the field's text itself.
#include <QByteArray>
#include <QString>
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
#include "link/AnswerFields.h"

namespace {

using kvxfuzz::ExpectedField;

// The three parts of an APN value, read by a reference that follows the value's grammar.
std::optional<std::array<QString, 3>> ReferenceApn(const QString& value) {
    std::array<QString, 3> parts;
    if (value.isEmpty() || value == QLatin1String("\"\""))
        return parts;
    qsizetype pos = 0;
    const auto skipBlanks = [&] {
        while (pos < value.size() && value[pos] == u' ')
            ++pos;
    };
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            skipBlanks();
            if (pos == value.size() || value[pos] != u',')
                return std::nullopt;
            ++pos;
        }
        skipBlanks();
        if (pos == value.size() || value[pos] != u'"')
            return std::nullopt;
        const qsizetype close = value.indexOf(u'"', pos + 1);
        if (close < 0)
            return std::nullopt;
        parts[i] = value.sliced(pos + 1, close - pos - 1);
        if (parts[i].size() > 31 || std::any_of(parts[i].begin(), parts[i].end(),
                                                [](QChar c) { return c.unicode() > 0xFF; }))
            return std::nullopt;
        pos = close + 1;
    }
    return parts;
}

void CheckApn(const QString& line, const std::optional<QString>& field) {
    kvx::TAPN apn;
    apn.apn.fill(0x11);
    apn.username.fill(0x22);
    apn.password.fill(0x33);
    const kvx::TAPN before = apn;
    const bool ok = kvx::ParseAPN(line, apn);
    const auto expected = field ? ReferenceApn(*field) : std::nullopt;
    KVX_FUZZ_CHECK(ok == expected.has_value());
    if (!ok) {
        KVX_FUZZ_CHECK(apn == before);
        return;
    }
    const std::array<std::span<const quint8>, 3> got = {apn.apn, apn.username, apn.password};
    for (std::size_t i = 0; i < got.size(); ++i) {
        std::vector<quint8> want;
        KVX_FUZZ_CHECK(ExpectedField((*expected)[i], 32, want));
        KVX_FUZZ_CHECK(std::equal(want.begin(), want.end(), got[i].begin(), got[i].end()));
    }
    // The value written back in the unit's own form reads as the same parts.
    const QString again = QStringLiteral("Value: \"%1\",\"%2\",\"%3\"")
                              .arg(kvx::CharArrayToStr(apn.apn), kvx::CharArrayToStr(apn.username),
                                   kvx::CharArrayToStr(apn.password));
    kvx::TAPN reread;
    KVX_FUZZ_CHECK(kvx::ParseAPN(again, reread));
    KVX_FUZZ_CHECK(kvx::CharArrayToStr(reread.apn) == kvx::CharArrayToStr(apn.apn) &&
                   kvx::CharArrayToStr(reread.username) == kvx::CharArrayToStr(apn.username) &&
                   kvx::CharArrayToStr(reread.password) == kvx::CharArrayToStr(apn.password));
}

void CheckLine(const QString& line) {
    QString value;
    std::optional<QString> field;
    if (kvx::GetTagValue(line, QStringLiteral("Value"), value))
        field = value;
    CheckApn(line, field);
    if (!field) {
        const QString asField = QStringLiteral("Value: ") + line;
        kvx::GetTagValue(asField, QStringLiteral("Value"), value);
        CheckApn(asField, value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kvxfuzz::ForEachReading(data, size, CheckLine);
    return 0;
}
