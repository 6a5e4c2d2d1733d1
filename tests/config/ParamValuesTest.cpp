// The parsers of a parameter's "Value" field in every form, and the copy into a text field.
#include <gtest/gtest.h>

#include <QString>
#include <array>
#include <functional>
#include <string>

#include "config/ParamValues.h"

namespace {

// Wraps a value text in a line whose "Value" field comes second, the way the parsers receive it;
// "255" becomes "Name: P; Value: 255".
QString Line(const QString& value) {
    return QStringLiteral("Name: P; Value: ") + value;
}

// One value text and what each number form makes of it (nullopt: does not convert).
struct NumberCase {
    const char* value;
    // The unsigned results are all held as quint64, so one table row can compare each form against
    // its own bound.
    std::optional<quint64> u8, u16, u32, u64;
    std::optional<qint64> i32;
};

// Shorthand for "does not convert" in the case tables.
constexpr std::nullopt_t no = std::nullopt;

TEST(GetValueNumbers, EachFormAtItsBoundsAndBeyond) {
    // Each row shows where a form stops: "256" fails only the 8-bit form, and "2147483648" fits
    // both unsigned 32-bit forms but not I32. Leading zeros are accepted everywhere, a "+" sign
    // only by I32, and hex, inner blanks, decimals and non-ASCII digits by none.
    const NumberCase cases[] = {
        {"0", 0, 0, 0, 0, 0},
        {"255", 255, 255, 255, 255, 255},
        {"256", no, 256, 256, 256, 256},
        {"65535", no, 65535, 65535, 65535, 65535},
        {"65536", no, no, 65536, 65536, 65536},
        {"2147483647", no, no, 2147483647, 2147483647, 2147483647},
        {"2147483648", no, no, 2147483648u, 2147483648u, no},
        {"4294967295", no, no, 4294967295u, 4294967295u, no},
        {"4294967296", no, no, no, 4294967296u, no},
        {"18446744073709551615", no, no, no, 18446744073709551615u, no},
        {"18446744073709551616", no, no, no, no, no},
        {"-1", no, no, no, no, -1},
        {"-2147483648", no, no, no, no, -2147483648LL},
        {"-2147483649", no, no, no, no, no},
        {"+7", no, no, no, no, 7},
        {"007", 7, 7, 7, 7, 7},
        {"", no, no, no, no, no},
        {"-", no, no, no, no, no},
        {"1a", no, no, no, no, no},
        {"0x10", no, no, no, no, no},
        {"1 2", no, no, no, no, no},
        {"1.5", no, no, no, no, no},
        {"--1", no, no, no, no, no},
        {"\u0661", no, no, no, no, no},  // another script's digit one
    };
    for (const NumberCase& c : cases) {
        // The text is read as UTF-8 so that the other script's digit reaches the parser as one
        // character and not as separate bytes.
        const QString line = Line(QString::fromUtf8(c.value));
        SCOPED_TRACE(c.value);
        quint8 u8 = 0;
        quint16 u16 = 0;
        quint32 u32 = 0;
        quint64 u64 = 0;
        qint32 i32 = 0;
        // A failed conversion counts as nullopt whatever it left in the output, so the test does
        // not depend on whether a refused parse writes its target.
        EXPECT_EQ(kvx::GetValueU8(line, u8) ? std::optional<quint64>(u8) : no, c.u8);
        EXPECT_EQ(kvx::GetValueU16(line, u16) ? std::optional<quint64>(u16) : no, c.u16);
        EXPECT_EQ(kvx::GetValueU32(line, u32) ? std::optional<quint64>(u32) : no, c.u32);
        EXPECT_EQ(kvx::GetValueU64(line, u64) ? std::optional<quint64>(u64) : no, c.u64);
        EXPECT_EQ(kvx::GetValueI32(line, i32) ? std::optional<qint64>(i32) : no, c.i32);
    }
}

struct VersionCase {
    const char* value;
    std::optional<quint16> v16;
    std::optional<quint32> v32;
};

TEST(GetValueVersions, PackedFromTheirParts) {
    // Parts are packed from the top byte down: "1.2.345" gives 0x01, 0x02 and then 345 = 0x0159 in
    // the low 16 bits. The 8P8P16 form takes a missing third part as 0, while 8P8 accepts exactly
    // two parts.
    const VersionCase cases[] = {
        {"1.2", 0x0102, 0x01020000},
        {"255.255", 0xFFFF, 0xFFFF0000},
        {"0.0", 0, 0},
        {"1.2.345", no, 0x01020159},
        {"255.255.65535", no, 0xFFFFFFFF},
        {"256.0", no, no},
        {"1.256", no, no},
        {"1.2.65536", no, no},
        {"1", no, no},
        {"1.", no, no},
        {"1.2.", no, no},
        {"1.2.3.4", no, no},
        {"", no, no},
        {"a.b", no, no},
    };
    for (const VersionCase& c : cases) {
        SCOPED_TRACE(c.value);
        const QString line = Line(QString::fromLatin1(c.value));
        quint16 v16 = 0;
        quint32 v32 = 0;
        EXPECT_EQ(kvx::GetValue8P8(line, v16) ? std::optional<quint16>(v16) : no, c.v16);
        EXPECT_EQ(kvx::GetValue8P8P16(line, v32) ? std::optional<quint32>(v32) : no, c.v32);
    }
}

TEST(GetValueFields, TheValueFieldIsFoundInAnyCaseAndOnlyThere) {
    quint8 v = 0;
    // The field name matches whatever its letter case.
    EXPECT_TRUE(kvx::GetValueU8(QStringLiteral("name: P; vAlUe: 9"), v));
    EXPECT_EQ(v, 9);
    // Blanks around the value are trimmed, and the value ends at the next ";".
    EXPECT_TRUE(kvx::GetValueU8(QStringLiteral("Value:   12  ; Unit: s"), v));
    EXPECT_EQ(v, 12);
    // Only the full field name "Value" counts; "Val" does not match it.
    EXPECT_FALSE(kvx::GetValueU8(QStringLiteral("Name: P; Val: 9"), v));
    EXPECT_FALSE(kvx::GetValueU8(QStringLiteral("Name: P"), v));
    EXPECT_FALSE(kvx::GetValueU8(QString(), v));
    std::array<quint8, 4> text{};
    // The string parser refuses a line without the field, just as the number parsers do.
    EXPECT_FALSE(kvx::GetValueStr(QStringLiteral("Name: P"), text));
}

struct StrCase {
    const char* what;
    QString value;
    bool ok;
    // The bytes expected before the NUL padding, including those written by a refused parse.
    std::string stored;
};

TEST(GetValueStr, TakesTextsThatFitTheBuffer) {
    const QString above255 = QStringLiteral("ab") + QChar(0x0100);
    // An 18-byte buffer holds at most 17 characters and a NUL. Too long a text fails after storing
    // its first 17 characters, and a character above 0xFF fails after storing what came before it.
    // Latin-1 characters are stored as single bytes, and quotes are kept as they are.
    const StrCase cases[] = {
        {"17 of 18", QString(17, u'7'), true, std::string(17, '7')},
        {"18 of 18", QString(18, u'8'), false, std::string(17, '8')},
        {"empty", QString(), true, ""},
        {"above 255", above255, false, "ab"},
        {"Latin-1 and quotes", QStringLiteral("\u00ff\u0080'\"x"), true, "\xff\x80'\"x"},
        {"64 KiB", QString(65536, u'z'), false, std::string(17, 'z')},
    };
    for (const StrCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::array<quint8, 18> buffer;
        // The 0xEE fill shows that the parser clears the whole buffer behind the text, not only
        // the byte after it.
        buffer.fill(0xEE);
        EXPECT_EQ(kvx::GetValueStr(Line(c.value), buffer), c.ok);
        std::string expected = c.stored;
        // The expected text is padded with NULs to the full 18 bytes, so "ab" is expected as 'a',
        // 'b' and then 16 zero bytes.
        expected.resize(18, '\0');
        EXPECT_EQ(std::string(buffer.begin(), buffer.end()), expected);
    }
}

TEST(CopyToCharArray, WritesExactlyTheDestinationsSize) {
    const std::array<quint8, 6> src{'a', 'b', 'c', 0, 'x', 'y'};
    std::array<quint8, 8> dest;
    dest.fill(0xEE);
    // The source's NUL at index 3 ends the copy; the rest of the six-byte span is zeroed, and
    // bytes 6 and 7, outside the span, keep 0xEE.
    kvx::CopyToCharArray(src, std::span(dest).first(6));
    EXPECT_EQ(std::string(dest.begin(), dest.end()), std::string("abc\0\0\0\xEE\xEE", 8));

    dest.fill(0xEE);
    kvx::CopyToCharArray(src, std::span(dest).first(3));  // room for two and the NUL
    EXPECT_EQ(std::string(dest.begin(), dest.end()), std::string("ab\0\xEE\xEE\xEE\xEE\xEE", 8));

    const std::array<quint8, 3> noNul{'p', 'q', 'r'};
    dest.fill(0xEE);
    // A source shorter than the destination and without a NUL is copied whole, and every remaining
    // byte is zeroed.
    kvx::CopyToCharArray(noNul, dest);
    EXPECT_EQ(std::string(dest.begin(), dest.end()), std::string("pqr\0\0\0\0\0", 8));

    dest.fill(0xEE);
    kvx::CopyToCharArray({}, std::span(dest).first(4));  // no source: NULs
    EXPECT_EQ(std::string(dest.begin(), dest.end()), std::string("\0\0\0\0\xEE\xEE\xEE\xEE", 8));

    dest.fill(0xEE);
    kvx::CopyToCharArray(src, std::span(dest).first(0));  // no room: nothing written
    EXPECT_EQ(dest[0], 0xEE);
}

}  // namespace
