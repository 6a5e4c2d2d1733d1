/*
 * Checks the text codec: DecodeText picks UTF-8, UTF-16LE or UTF-16BE from a leading byte order
 * mark and falls back to Windows-1251 without one, while DecodeCp1251 and EncodeCp1251 convert
 * single-byte text both ways. Table-driven cases cover empty input, truncated marks and odd
 * trailing bytes, invalid UTF-8, unpaired surrogates and characters Windows-1251 lacks. Each case
 * carries a name that is streamed into a failing expectation.
 */
#include <gtest/gtest.h>

#include <QStringEncoder>

#include "storage/TextCodec.h"

namespace {

using kvx::DecodeCp1251;
using kvx::DecodeText;
using kvx::EncodeCp1251;

// Takes an explicit size so that embedded zero bytes are kept, where construction from a bare char
// pointer would stop at the first NUL.
QByteArray Bytes(const char* data, qsizetype size) {
    return QByteArray(data, size);
}

// Encodes text as raw UTF-16 in the given byte order; the cases prepend the byte order mark by
// hand.
QByteArray Utf16(const QString& text, QStringConverter::Encoding encoding) {
    return QStringEncoder(encoding)(text);
}

const QString kRussian = QString::fromUtf8("Привет, Ёлка №5: 25°");
// The same text in Windows-1251.
const QByteArray kRussianCp1251("\xCF\xF0\xE8\xE2\xE5\xF2, \xA8\xEB\xEA\xE0 \xB9\x35: 25\xB0");

struct DecodeCase {
    const char* name;
    QByteArray bytes;
    QString expected;
};

TEST(TextCodec, DecodeTextPicksTheEncodingByItsMark) {
    // Only the first mark is stripped: a second UTF-8 mark decodes to U+FEFF in the text. In
    // "A\0B" after FF FE, "A\0" is one unit and the lone "B" is dropped, giving "A". A two-byte
    // prefix of the UTF-8 mark is no mark, so it decodes as Windows-1251.
    const DecodeCase cases[] = {
        {"no mark is Windows-1251", kRussianCp1251, kRussian},
        {"UTF-8 mark", "\xEF\xBB\xBF" + kRussian.toUtf8(), kRussian},
        {"UTF-16LE mark", "\xFF\xFE" + Utf16(kRussian, QStringConverter::Utf16LE), kRussian},
        {"UTF-16BE mark", "\xFE\xFF" + Utf16(kRussian, QStringConverter::Utf16BE), kRussian},
        {"a second mark belongs to the text",
         "\xEF\xBB\xBF\xEF\xBB\xBF"
         "A",
         QString(QChar(0xFEFF)) + u'A'},
        {"mark only", "\xFF\xFE", QString()},
        {"nothing", QByteArray(), QString()},
        {"UTF-16LE with a dangling odd byte",
         Bytes("\xFF\xFE"
               "A\0B",
               5),
         QStringLiteral("A")},
        {"UTF-16BE with a dangling odd byte", Bytes("\xFE\xFF\0A\0", 5), QStringLiteral("A")},
        {"invalid UTF-8 becomes replacement characters",
         "\xEF\xBB\xBF"
         "A\xFF"
         "B",
         QString::fromUtf16(u"A\uFFFDB")},
        {"UTF-8 mark cut short is Windows-1251", "\xEF\xBB", QString::fromUtf8("п»")},
    };
    for (const DecodeCase& c : cases)
        EXPECT_EQ(DecodeText(c.bytes), c.expected) << c.name;
}

// Only requires the A to survive and the text to end with B; what replaces each lone surrogate is
// left open.
TEST(TextCodec, UnpairedSurrogatesInUtf16DoNotBreakTheRest) {
    // A lone high surrogate, a lone low surrogate, then plain text.
    const QByteArray bytes = Bytes(
        "\xFF\xFE\x00\xD8"
        "A\0"
        "\x00\xDC"
        "B\0",
        10);
    const QString text = DecodeText(bytes);
    EXPECT_TRUE(text.contains(u'A'));
    EXPECT_TRUE(text.endsWith(u'B'));
}

TEST(TextCodec, Cp1251CoversTheWholeUpperHalf) {
    struct {
        char byte;
        char16_t expected;
    } const cases[] = {
        {'\xC0', u'А'}, {'\xFF', u'я'}, {'\xA8', u'Ё'}, {'\xB8', u'ё'}, {'\xB0', u'°'},
        {'\xB9', u'№'}, {'\x88', u'€'}, {'\xB2', u'І'}, {'\xBF', u'ї'}, {'\xA5', u'Ґ'},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DecodeCp1251(QByteArray(1, c.byte)), QString(QChar(c.expected)))
            << int(static_cast<unsigned char>(c.byte));
    }

    // All 128 bytes 0x80 to 0xFF must decode to 128 characters and encode back to the same bytes,
    // so every upper-half byte maps to a distinct character that round-trips.
    QByteArray upperHalf;
    for (int b = 0x80; b <= 0xFF; ++b)
        upperHalf.append(static_cast<char>(b));
    const QString decoded = DecodeCp1251(upperHalf);
    ASSERT_EQ(decoded.size(), 128);
    EXPECT_EQ(EncodeCp1251(decoded), upperHalf);
}

// A character outside the basic plane is two UTF-16 units but yields one question mark, and a
// literal 0x1A passes through unchanged beside a replaced character.
TEST(TextCodec, EncodeCp1251WritesMissingCharactersAsQuestionMarks) {
    const struct {
        const char* name;
        QString text;
        QByteArray expected;
    } cases[] = {
        {"Cyrillic and degree sign", kRussian, kRussianCp1251},
        {"ideograph", QString::fromUtf8("A日B"), "A?B"},
        {"character outside the basic plane is one mark", QString::fromUtf8("A😀B"), "A?B"},
        {"a real SUB control character stays", QString::fromUtf16(u"A\u001A日"), "A\x1A?"},
        {"unpaired surrogates",
         QString::fromUtf16(u"\xDC00"
                            u"A\xD800"
                            u"B"),
         "?A?B"},
        {"unpaired high surrogate at the end", QString::fromUtf16(u"A\xD800"), "A?"},
        {"control characters and ASCII pass", QStringLiteral("a\tb\r\n"), "a\tb\r\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EncodeCp1251(c.text), c.expected) << c.name;
}

}  // namespace
