/*
 * Reads the text of a number box as it is typed. AfterSign strips one sign and AllDigits checks
 * for ASCII digits. The typing predicates built on them accept text that is still incomplete,
 * while TypedWholeNumber needs a digit and saturates instead of failing on overflow.
 */
#include "config/TypedNumber.h"

#include <limits>

namespace kvx {

namespace {

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// The text after an optional leading sign, and whether that sign is a minus.
QStringView AfterSign(QStringView text, bool* negative = nullptr) {
    const bool hasSign = !text.isEmpty() && (text.front() == u'-' || text.front() == u'+');
    if (negative != nullptr)
        *negative = hasSign && text.front() == u'-';
    return hasSign ? text.sliced(1) : text;
}

// True on empty text, so "" and "-" pass as numbers still being typed.
bool AllDigits(QStringView text) {
    for (const QChar c : text) {
        if (!IsDigit(c))
            return false;
    }
    return true;
}

}  // namespace

bool IsWholeNumberTyped(QStringView text) {
    return AllDigits(AfterSign(text));
}

std::optional<qint64> TypedWholeNumber(QStringView text) {
    bool negative = false;
    const QStringView digits = AfterSign(text, &negative);
    if (digits.isEmpty() || !AllDigits(digits))
        return std::nullopt;
    // Summed on the number's own side, so that the most negative value is reached too.
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (const QChar c : digits) {
        const int digit = c.unicode() - u'0';
        if (negative) {
            // Truncating division makes the bound exact: at -922337203685477580, a digit 8 reaches
            // the 64-bit minimum, while a 9 returns it at once.
            if (value < (kMin + digit) / 10)
                return kMin;
            value = value * 10 - digit;
        } else {
            if (value > (kMax - digit) / 10)
                return kMax;
            value = value * 10 + digit;
        }
    }
    return value;
}

bool IsDecimalNumberTyped(QStringView text, QChar point, int decimals) {
    const QStringView unsignedPart = AfterSign(text);
    const qsizetype at = unsignedPart.indexOf(point);
    if (at < 0)
        return AllDigits(unsignedPart);
    const QStringView fraction = unsignedPart.sliced(at + 1);
    // Any second point lands in the fraction and fails AllDigits, so "1.2.3" is refused; "-.5" and
    // "12." pass.
    return AllDigits(unsignedPart.first(at)) && AllDigits(fraction) && fraction.size() <= decimals;
}

}  // namespace kvx
