// Drives the configuration file reader with arbitrary documents. A document it takes must give
// a record that the writer writes as a document the reader takes back to the same record; one
// it refuses must leave the record untouched. The first bytes also drive the file number syntax
// against a plain reference written here.
#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "FuzzCheck.h"
#include "config/ConfigData.h"
#include "config/ConfigFile.h"
#include "config/ParamTable.h"

namespace {

// The number syntax the plain way: blanks, sign, prefix, digits, nothing after.
std::optional<long long> Reference(const QString& text, bool isSigned) {
    int i = 0;
    while (i < text.size() && text[i] == u' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    int base = 10;
    if (text.mid(i, 2).compare(QLatin1String("0x"), Qt::CaseInsensitive) == 0) {
        base = 16;
        i += 2;
    } else if (i < text.size() && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    }
    QString digits = text.mid(i);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits) {
        const char16_t u = c.unicode();
        if (u >= 0x80 || !(base == 10 ? std::isdigit(u) : std::isxdigit(u)))
            return std::nullopt;
    }
    while (digits.size() > 1 && digits.front() == u'0')
        digits.remove(0, 1);
    if (digits.size() > 12)
        return std::nullopt;  // far beyond 32 bits
    bool ok = false;
    const unsigned long long magnitude = digits.toULongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    const long long value =
        negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    if (magnitude > 0x100000000ull)
        return std::nullopt;
    if (isSigned ? value < -2147483648ll || value > 2147483647ll
                 : value < 0 || value > 4294967295ll)
        return std::nullopt;
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));

    const QString number = QString::fromLatin1(bytes.left(24));
    const auto u = kvx::ParseFileNumber(number);
    const auto s = kvx::ParseFileSignedNumber(number);
    const auto ru = Reference(number, false);
    const auto rs = Reference(number, true);
    KVX_FUZZ_CHECK(u.has_value() == ru.has_value() && (!u || static_cast<long long>(*u) == *ru));
    KVX_FUZZ_CHECK(s.has_value() == rs.has_value() && (!s || *s == *rs));

    kvx::TConfigData config{};
    config.radio_mute_delay = 4321;
    const kvx::TConfigData before = config;
    kvx::TConfigLoadError why;
    if (!kvx::LoadConfigFromBytes(bytes, config, &why)) {
        KVX_FUZZ_CHECK(config == before);
        KVX_FUZZ_CHECK(why.kind != kvx::TConfigLoadError::None);
        return 0;
    }
    // Text fields stay NUL-terminated inside their bytes.
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        if (row.IsText()) {
            const auto text = kvx::TextOf(row, config);
            KVX_FUZZ_CHECK(std::find(text.begin(), text.end(), quint8{0}) != text.end());
        }
    }
    kvx::TConfigData again;
    KVX_FUZZ_CHECK(kvx::LoadConfigFromBytes(kvx::ConfigFileBytes(config), again));
    kvx::TConfigData third;
    KVX_FUZZ_CHECK(kvx::LoadConfigFromBytes(kvx::ConfigFileBytes(again), third));
    // What was read and written once is read back the same ever after.
    KVX_FUZZ_CHECK(again == third);
    return 0;
}
