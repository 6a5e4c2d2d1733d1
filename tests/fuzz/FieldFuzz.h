// Helpers of the fuzz targets that copy texts into fixed 8-bit fields.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "config/ConfigData.h"

namespace kvxfuzz {

inline constexpr quint8 kGuardByte = 0x5A;
inline constexpr std::size_t kGuard = 8;

// A buffer of `size` bytes between guards that nothing may touch.
struct Guarded {
    explicit Guarded(std::size_t size, quint8 fill = 0xEE)
        : storage(size + 2 * kGuard, kGuardByte) {
        std::fill(storage.begin() + kGuard, storage.end() - kGuard, fill);
    }
    std::span<quint8> Inner() {
        return std::span(storage).subspan(kGuard, storage.size() - 2 * kGuard);
    }
    bool GuardsIntact() const {
        return std::all_of(storage.begin(), storage.begin() + kGuard,
                           [](quint8 b) { return b == kGuardByte; }) &&
               std::all_of(storage.end() - kGuard, storage.end(),
                           [](quint8 b) { return b == kGuardByte; });
    }
    std::vector<quint8> storage;
};

// What a text field of `size` bytes holds after a copy of `text`: the characters before the
// first above 0xFF (or all that fit), then zeros. True when all of them fit.
inline bool ExpectedField(QStringView text, std::size_t size, std::vector<quint8>& field) {
    field.assign(size, 0);
    std::size_t n = 0;
    while (n + 1 < size && n < static_cast<std::size_t>(text.size()) &&
           text[static_cast<qsizetype>(n)].unicode() <= 0xFF) {
        field[n] = static_cast<quint8>(text[static_cast<qsizetype>(n)].unicode());
        ++n;
    }
    return size > 0 && n == static_cast<std::size_t>(text.size());
}

// Runs `check` on the input read as one character per byte, as on the wire, and, when it holds
// bytes above 0x7F, once more decoded as UTF-8 so that characters above 0xFF come in too.
template <class Check>
void ForEachReading(const std::uint8_t* data, std::size_t size, Check check) {
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    check(QString::fromLatin1(bytes));
    if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return (c & 0x80) != 0; }))
        check(QString::fromUtf8(bytes));
}

}  // namespace kvxfuzz
