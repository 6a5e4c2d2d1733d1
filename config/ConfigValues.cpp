/*
 * Implements the text-field conversions and the access-point parser. CharArrayToStr widens each
 * byte up to the first NUL into a character. StrToCharArray and StrToVin share one bounded copy
 * and differ only in the test each character must pass. ParseAPN scans the answer's value,
 * switching between expecting a quoted part and expecting a comma.
 */
#include "config/ConfigValues.h"

#include <algorithm>

#include "link/AnswerFields.h"

namespace kvx {

namespace {

// Digits and capital Latin letters other than I, O and Q; lower-case letters fail.
bool IsVinCharacter(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') ||
           (u >= u'A' && u <= u'Z' && u != u'I' && u != u'O' && u != u'Q');
}

// Copies the characters of `text` that pass `accept`, up to the first that does not or the
// field's last byte; NUL and zeros after them. True when every character was copied.
template <class Accept>
bool CopyIntoField(std::span<quint8> field, QStringView text, Accept accept) {
    if (field.empty())
        return false;
    // One byte is always kept for the terminating NUL, so a 4-byte field takes at most 3
    // characters.
    const std::size_t room = field.size() - 1;
    std::size_t count = 0;
    for (; count < room && count < static_cast<std::size_t>(text.size()); ++count) {
        const QChar c = text[static_cast<qsizetype>(count)];
        // A code above 0xFF cannot be held in one byte, so it ends the copy just as a rejected
        // character does.
        if (c.unicode() > 0xFF || !accept(c))
            break;
        field[count] = static_cast<quint8>(c.unicode());
    }
    // Zeroes everything from the first unwritten byte to the end: this writes the NUL and also
    // clears what a longer earlier value left behind.
    std::fill(field.begin() + static_cast<std::ptrdiff_t>(count), field.end(), quint8{0});
    // Example: "ABCDE" into a 4-byte field copies "ABC" and zeroes the last byte; count 3 differs
    // from 5, so the result is false.
    return count == static_cast<std::size_t>(text.size());
}

}  // namespace

QString CharArrayToStr(std::span<const quint8> field) {
    const auto end = std::find(field.begin(), field.end(), quint8{0});
    QString text;
    text.reserve(static_cast<qsizetype>(end - field.begin()));
    for (auto it = field.begin(); it != end; ++it)
        text.append(QChar(char16_t{*it}));
    return text;
}

bool StrToCharArray(std::span<quint8> field, QStringView text) {
    return CopyIntoField(field, text, [](QChar) { return true; });
}

bool StrToVin(std::span<quint8> field, QStringView text) {
    // The length test runs after the copy, so a text of the wrong length is still copied as far as
    // it passes and the result is still false.
    return CopyIntoField(field, text, IsVinCharacter) && text.size() == 17;
}

bool ParseAPN(const QString& line, TAPN& apn) {
    QString value;
    if (!GetTagValue(line, QStringLiteral("Value"), value))
        return false;
    TAPN parsed;
    // An empty value or a bare pair of quotes sets `apn` to a default-constructed TAPN.
    if (value.isEmpty() || value == QLatin1String("\"\"")) {
        apn = parsed;
        return true;
    }
    const std::span<quint8> parts[] = {parsed.apn, parsed.username, parsed.password};
    enum class Expect { Part, Comma } expect = Expect::Part;
    std::size_t part = 0;
    // Blanks are skipped in both states, which allows blanks before and after each comma.
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u' ')
            continue;
        if (expect == Expect::Comma) {
            if (c != u',')
                return false;
            expect = Expect::Part;
            continue;
        }
        if (c != u'"')
            return false;
        const qsizetype close = value.indexOf(u'"', i + 1);
        if (close < 0)
            return false;
        // The part is the text between the quotes; a part too long for its field, or holding a
        // code above 255, fails the whole parse.
        if (!StrToCharArray(parts[part], QStringView(value).sliced(i + 1, close - i - 1)))
            return false;
        if (++part == std::size(parts)) {
            apn = parsed;
            return true;
        }
        // Resumes at the closing quote; the loop's ++i then steps past it.
        i = close;
        expect = Expect::Comma;
    }
    // Reached when the value ends before a third part; for example, two quoted parts give false
    // and leave `apn` unchanged.
    return false;
}

}  // namespace kvx
