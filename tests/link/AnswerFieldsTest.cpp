/*
 * Table-driven tests of the answer-field helpers: control-code trimming, lookup of "name: value"
 * fields, decimal and version converters, and the hex readers and writers. Each table pairs an
 * input with its expected result, and failures print the input through Show so that invisible
 * characters can be read. The converters go through ExpectConversions, which seeds the output with
 * a fixed pattern to tell a value left unchanged from one cleared to zero. Routines that write
 * into a span get storage one byte longer than the span, filled with 0xEE, so a write past the end
 * shows in the comparison.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <array>
#include <climits>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "link/AnswerFields.h"

namespace {

using namespace std::literals;

// Readable text of a case in failure messages: control and non-ASCII characters as \uXXXX.
std::string Show(std::u16string_view text) {
    std::string shown = "\"";
    for (const char16_t c : text) {
        if (c >= 0x20 && c < 0x7F) {
            shown += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04X", static_cast<unsigned>(c));
            shown += code;
        }
    }
    return shown + "\"";
}

// Copies the view into a QString for the calls that take const QString&.
QString Q(std::u16string_view text) {
    return QStringView(text).toString();
}

// ---- Trim and GetTagValue -------------------------------------------------------------------

TEST(AnswerFields, TrimCutsCodesUpToBlankOnly) {
    // Views into string literals; the "sv" suffix keeps embedded NULs that a plain literal would
    // cut off.
    const struct {
        std::u16string_view text;
        std::u16string_view trimmed;
    } cases[] = {
        {u"", u""},
        {u" \t\r\n", u""},
        {u"\0\x01 FIRM \x1F\0"sv, u"FIRM"},
        {u"a b", u"a b"},
        // NEL, no-break space and DEL are not cut: they are bytes above the blank.
        {u"\u0085x\u00A0", u"\u0085x\u00A0"},
        {u"\x7Fx\x7F", u"\x7Fx\x7F"},
        {u"\u2028x", u"\u2028x"},
    };
    // Each case goes through both the QStringView and the QString argument, and both must give the
    // same result.
    for (const auto& c : cases) {
        EXPECT_EQ(kvx::Trim(QStringView(c.text)), QStringView(c.trimmed)) << Show(c.text);
        EXPECT_EQ(kvx::Trim(Q(c.text)), Q(c.trimmed)) << Show(c.text);
    }
}

TEST(AnswerFields, GetTagValueFindsFieldsByName) {
    const struct {
        std::u16string_view line;
        std::u16string_view name;
        bool found;
        std::u16string_view value;
    } cases[] = {
        {u"MODE: FIRM", u"mode", true, u"FIRM"},
        {u"MODE: FIRM", u"HWID", false, u""},
        {u"", u"", false, u""},
        {u"HWVER: 1.2;HWID: 5", u"HWID", true, u"5"},
        {u"HWVER: 1.2;HWID: 5", u"hwver", true, u"1.2"},
        {u"KVX7; HWVER: 1.2; HWID: 5; RDP: 1", u"RDP", true, u"1"},
        {u"KVX7; HWVER: 1.2; HWID: 5; RDP: 1", u"KVX7", false, u""},
        {u"KVX7; HWVER: 1.2; HWID: 5; RDP: 1", u"HW", false, u""},
        // Names and values are trimmed of control characters too.
        {u"\x01 HWID \t: \t5\r\n", u"HWID", true, u"5"},
        {u"Value:\x02 0123 \x03", u"Value", true, u"0123"},
        // The first character after the colon is part of the value, even a ';'.
        {u"A:;B: 2;C: 3", u"A", true, u";B: 2"},
        {u"A:;B: 2;C: 3", u"B", true, u"2"},
        {u"MODE:;", u"MODE", true, u";"},
        {u"MODE:F", u"MODE", true, u"F"},
        {u"MODE:", u"MODE", true, u""},
        {u"MODE: ;HWID: 5", u"MODE", true, u""},
        // A colon inside a value makes a longer name; later fields are still found.
        {u"FW: Version: 1.2.345 (unsecure)", u"FW", true, u"Version: 1.2.345 (unsecure)"},
        {u"FW: Version: 1.2.345 (unsecure)", u"Version", false, u""},
        {u"X: a:b; Y: 1", u"Y", true, u"1"},
        {u"X: 1; X: 2", u"X", true, u"1"},
        // Letter case is ignored for A-Z only: '[' and '{' differ by the case bit but are no
        // letters, and no Unicode case folding applies.
        {u"HW_ID: 3", u"hw_id", true, u"3"},
        {u"A[: 1", u"a{", false, u""},
        {u"@: 1", u"`", false, u""},
        {u"\u00C9: 1", u"\u00E9", false, u""},
        {u"\u212A: 1", u"k", false, u""},
        {u"I: 1", u"\u0131", false, u""},
        // Characters whose low byte is ':' or ';' separate nothing.
        {u"MODE\u013A FIRM", u"MODE", false, u""},
        {u"A: 1\u013B B: 2", u"B", false, u""},
        {u"A: 1\u013B B: 2", u"A", true, u"1\u013B B: 2"},
    };
    for (const auto& c : cases) {
        // Seeded with non-empty text, so the not-found cases, which expect "", show that a miss
        // also empties the output.
        QString value = QStringLiteral("stale");
        EXPECT_EQ(kvx::GetTagValue(Q(c.line), Q(c.name), value), c.found)
            << Show(c.line) << " name " << Show(c.name);
        EXPECT_EQ(value, Q(c.value)) << Show(c.line) << " name " << Show(c.name);
    }
}

// ---- Decimal and version converters ---------------------------------------------------------

enum class Outcome { Converts, FailsUnchanged, FailsZero };
using enum Outcome;

// The value defaults to zero so that failing cases can leave it out.
template <typename T>
struct ConvertCase {
    std::u16string_view text;
    Outcome outcome;
    T value = 0;
};

// N is deduced from the array reference, so a table of any length passes without a count.
template <typename T, std::size_t N>
void ExpectConversions(bool (*convert)(QStringView, T&), const ConvertCase<T> (&cases)[N]) {
    // 0xA5.. is no expected result in any table, so "unchanged" cannot pass by chance.
    const T unset = static_cast<T>(0xA5A5A5A5A5A5A5A5ULL);
    for (const ConvertCase<T>& c : cases) {
        T value = unset;
        const bool ok = convert(QStringView(c.text), value);
        // FailsUnchanged and FailsZero both expect false and differ only in the value left behind,
        // which marks the converter's two failure paths.
        switch (c.outcome) {
            case Converts:
                EXPECT_TRUE(ok) << Show(c.text);
                EXPECT_EQ(value, c.value) << Show(c.text);
                break;
            case FailsUnchanged:
                EXPECT_FALSE(ok) << Show(c.text);
                EXPECT_EQ(value, unset) << Show(c.text) << " must leave the value unchanged";
                break;
            case FailsZero:
                EXPECT_FALSE(ok) << Show(c.text);
                EXPECT_EQ(value, T{0}) << Show(c.text) << " must clear the value";
                break;
        }
    }
}

// Malformed texts every decimal converter rejects without touching the value.
constexpr std::u16string_view kNotDecimal[] = {
    u"",
    u" 5",
    u"+5",
    u"-0",
    u"5 ",
    u"0x5",
    u"5\0"sv,
    u"\t5",
    u"1,0",
    u"1.0",
    u"25x",
    // Other scripts' digits, and characters whose low byte is an ASCII digit.
    u"\u0661",
    u"1\u0661",
    u"\uFF10",
    u"\u0130",
    u"1\u0139",
};

// Every decimal converter runs the shared malformed list, so signs, blanks, separators and
// non-ASCII digits are rejected the same way by all widths.
template <typename T>
void ExpectNotDecimal(bool (*convert)(QStringView, T&)) {
    for (const std::u16string_view text : kNotDecimal) {
        // Rebuilt here with the same cast as ExpectConversions, so the unchanged check works the
        // same way for every width.
        T value = static_cast<T>(0xA5A5A5A5A5A5A5A5ULL);
        EXPECT_FALSE(convert(QStringView(text), value)) << Show(text);
        EXPECT_EQ(value, static_cast<T>(0xA5A5A5A5A5A5A5A5ULL)) << Show(text);
    }
}

TEST(AnswerFields, TryStrToByte) {
    ExpectNotDecimal(kvx::TryStrToByte);
    // Malformed text leaves the value as it was, while well-formed digits out of range clear it;
    // leading zeros never count toward the range, as "0000000000000000000000000255" shows.
    const ConvertCase<quint8> cases[] = {
        {u"0", Converts, 0},
        {u"007", Converts, 7},
        {u"255", Converts, 255},
        {u"0000000000000000000000000255", Converts, 255},
        {u"256", FailsZero},
        {u"2550", FailsZero},
        {u"1000", FailsZero},
        // The range is checked while reading digits, before the text's end is.
        {u"256x", FailsZero},
        {u"99999999999999999999999999", FailsZero},
    };
    ExpectConversions(kvx::TryStrToByte, cases);
}

TEST(AnswerFields, TryStrToWord) {
    ExpectNotDecimal(kvx::TryStrToWord);
    // 65535 is the largest word; "65536 " fails on range before the trailing blank is reached, so
    // it clears the value rather than leaving it.
    const ConvertCase<quint16> cases[] = {
        {u"0", Converts, 0},   {u"00065535", Converts, 65535}, {u"65535", Converts, 65535},
        {u"65536", FailsZero}, {u"100000", FailsZero},         {u"65536 ", FailsZero},
    };
    ExpectConversions(kvx::TryStrToWord, cases);
}

TEST(AnswerFields, TryStrToCardinal) {
    ExpectNotDecimal(kvx::TryStrToCardinal);
    const ConvertCase<quint32> cases[] = {
        {u"0", Converts, 0},
        {u"4294967295", Converts, 4294967295u},
        {u"0004294967295", Converts, 4294967295u},
        {u"4294967296", FailsZero},
        {u"4294967300", FailsZero},
        {u"42949672950", FailsZero},
    };
    ExpectConversions(kvx::TryStrToCardinal, cases);
}

TEST(AnswerFields, TryStrToUInt64) {
    ExpectNotDecimal(kvx::TryStrToUInt64);
    // The long inputs are built at runtime, and these strings outlive the table, whose views point
    // into them.
    const std::u16string hundredNines(100, u'9');
    const std::u16string zerosThenMax = std::u16string(40, u'0') + u"18446744073709551615";
    // The cases around 2^64 - 1 (…615) probe the overflow check on both the last digit and the
    // digit count; 40 leading zeros still convert.
    const ConvertCase<quint64> cases[] = {
        {u"0", Converts, 0},
        {u"18446744073709551615", Converts, 18446744073709551615ull},
        {zerosThenMax, Converts, 18446744073709551615ull},
        {u"18446744073709551614", Converts, 18446744073709551614ull},
        {u"18446744073709551616", FailsZero},
        {u"18446744073709551620", FailsZero},
        {u"18446744073709551619", FailsZero},
        {u"20000000000000000000", FailsZero},
        {u"99999999999999999999", FailsZero},
        {u"184467440737095516150", FailsZero},
        {hundredNines, FailsZero},
    };
    ExpectConversions(kvx::TryStrToUInt64, cases);
}

TEST(AnswerFields, TryStrToVersion16) {
    // The result is major * 256 + minor: "1.2" gives 258 and "255.255" gives 65535. A wrong shape
    // leaves the value; a part above 255 clears it.
    const ConvertCase<quint16> cases[] = {
        {u"1.2", Converts, 258},
        {u"01.002", Converts, 258},
        {u"0.0", Converts, 0},
        {u"255.255", Converts, 65535},
        {u"0000001.0000000002", Converts, 258},
        {u"", FailsUnchanged},
        {u"1", FailsUnchanged},
        {u"1.", FailsUnchanged},
        {u".2", FailsUnchanged},
        {u"1..2", FailsUnchanged},
        {u"1.2.3", FailsUnchanged},
        {u"1.2 ", FailsUnchanged},
        {u" 1.2", FailsUnchanged},
        {u"1,2", FailsUnchanged},
        {u"1.2x", FailsUnchanged},
        {u"1.+2", FailsUnchanged},
        {u"1.\u0662", FailsUnchanged},
        {u"\u0661.2", FailsUnchanged},
        {u"1\u012E2", FailsUnchanged},
        {u"1.256", FailsZero},
        {u"256.1", FailsZero},
        {u"256", FailsZero},
        {u"1.2560", FailsZero},
        {u"1.99999999999999999999999", FailsZero},
    };
    ExpectConversions(kvx::TryStrToVersion16, cases);
}

TEST(AnswerFields, TryStrToVersion32) {
    // The result packs major << 24, minor << 16 and a 16-bit third part: "1.2.3" gives 0x01020003,
    // and a missing third part counts as zero.
    const ConvertCase<quint32> cases[] = {
        {u"1.0", Converts, 1u << 24},
        {u"1.0.700", Converts, (1u << 24) + 700},
        {u"1.2.3", Converts, 0x01020003},
        {u"255.255.65535", Converts, 0xFFFFFFFF},
        {u"1.2.00065535", Converts, 0x0102FFFF},
        {u"01.02.0", Converts, 0x01020000},
        {u"", FailsUnchanged},
        {u"1", FailsUnchanged},
        {u"1.", FailsUnchanged},
        {u".1.2", FailsUnchanged},
        {u"1.2.3.4", FailsUnchanged},
        {u"1.2 x", FailsUnchanged},
        {u"1.2.3x", FailsUnchanged},
        {u"1.2.3 ", FailsUnchanged},
        {u"1.2\u012E3", FailsUnchanged},
        // A third "." without digits clears the value, unlike a second one.
        {u"1.2.", FailsZero},
        {u"1.2.x", FailsZero},
        {u"1.2..3", FailsZero},
        {u"1.2.\u0663", FailsZero},
        {u"1.2.65536", FailsZero},
        {u"1.2.99999999999999999999999", FailsZero},
        {u"256.0", FailsZero},
        {u"1.256.1", FailsZero},
    };
    ExpectConversions(kvx::TryStrToVersion32, cases);
}

// ---- Hexadecimal routines -------------------------------------------------------------------

TEST(AnswerFields, TryHexToCardinalClearsTheValueOnEveryFailure) {
    // Thirty zeros before eight F's still convert, so only significant digits count toward the
    // eight-digit limit.
    const std::u16string longZeros = std::u16string(30, u'0') + u"FFFFFFFF";
    // Leading white space, including Unicode spaces, is skipped, but a trailing blank fails; every
    // failure here clears the value.
    const ConvertCase<quint32> cases[] = {
        {u"1F", Converts, 31},
        {u"  ffffffff", Converts, 0xFFFFFFFF},
        {u"aBcDeF01", Converts, 0xABCDEF01},
        {u"000000001", Converts, 1},
        {u"0", Converts, 0},
        {longZeros, Converts, 0xFFFFFFFF},
        {u"\t\n\v\f\r 1", Converts, 1},
        {u"\u0085\u00A01", Converts, 1},
        {u"\u2000\u3000\u2028\u20291", Converts, 1},
        {u"", FailsZero},
        {u"   ", FailsZero},
        {u"\u00A0", FailsZero},
        {u"100000000", FailsZero},
        {u"FFFFFFFF0", FailsZero},
        {u"1F ", FailsZero},
        {u"0x1F", FailsZero},
        {u"-1", FailsZero},
        {u"G", FailsZero},
        // Code 1 and NUL are no white space; digits of other scripts are no digits.
        {u"\x01"
         u"1",
         FailsZero},
        {u"\0001"sv, FailsZero},
        {u"\uFF11", FailsZero},
        {u"1\u0661", FailsZero},
        {u"\u0141", FailsZero},
    };
    ExpectConversions(kvx::TryHexToCardinal, cases);
}

TEST(AnswerFields, HexToBytesStopsAtTheFirstPairThatIsNotTwoDigits) {
    const struct {
        std::u16string_view text;
        std::size_t count;
        std::vector<quint8> bytes;
    } cases[] = {
        {u"  0a1B zz", 3, {0x0A, 0x1B}},
        {u"0A 1B", 2, {0x0A}},
        {u"", 4, {}},
        {u"0A1B2C", 2, {0x0A, 0x1B}},
        {u"0A1B", 0, {}},
        {u"0A1", 2, {0x0A}},
        {u"0A1B"sv.substr(0, 3), 2, {0x0A}},
        {u"0", 1, {}},
        {u"0G", 1, {}},
        {u"\x01\x1F 0A", 1, {0x0A}},
        {u"\0000A"sv, 1, {}},
        {u"\u00A00A", 1, {}},
        {u"ff00Ff", 3, {0xFF, 0x00, 0xFF}},
        {u"0A\u0130", 2, {0x0A}},
    };
    // The return value is the count of bytes written, and all bytes past it must keep 0xEE.
    for (const auto& c : cases) {
        // One spare byte behind the span shows any write past its end.
        std::vector<quint8> storage(c.count + 1, 0xEE);
        const std::span<quint8> buffer(storage.data(), c.count);
        // Reading stops at the first pair that is not two hex digits or when the span is full: "0A
        // 1B" with room for two gives only 0x0A, since " 1" is no pair.
        const int converted = kvx::HexToBytes(QStringView(c.text), buffer);
        ASSERT_EQ(converted, static_cast<int>(c.bytes.size())) << Show(c.text);
        std::vector<quint8> expected = c.bytes;
        // Everything after the converted bytes, guard included, must still hold the fill value.
        expected.resize(c.count + 1, 0xEE);
        EXPECT_EQ(storage, expected) << Show(c.text);
    }
}

TEST(AnswerFields, BytesToHexWritesUpperCasePairs) {
    // Output is two upper-case digits per byte, in input order, with no separators.
    const std::array<quint8, 3> bytes = {0x00, 0xAB, 0x7F};
    EXPECT_EQ(kvx::BytesToHex(bytes), QStringLiteral("00AB7F"));
    EXPECT_EQ(kvx::BytesToHex({}), QString());

    // All 256 byte values are checked against Qt's own hex encoding and then read back, so writer
    // and reader agree on every value.
    std::array<quint8, 256> all{};
    for (std::size_t i = 0; i < all.size(); ++i)
        all[i] = static_cast<quint8>(i);
    const QString text = kvx::BytesToHex(all);
    const QByteArray raw(reinterpret_cast<const char*>(all.data()), all.size());
    EXPECT_EQ(text, QString::fromLatin1(raw.toHex().toUpper()));
    std::array<quint8, 256> back{};
    // HexToBytes takes the whole 512-digit string and fills all 256 bytes.
    EXPECT_EQ(kvx::HexToBytes(text, back), 256);
    EXPECT_EQ(back, all);
}

// Exactly n characters from the start are read; fewer than n, or any non-hex character among them,
// gives -1, and n of 0 gives 0 without reading anything.
TEST(AnswerFields, HexToIntReadsExactlyNDigits) {
    const struct {
        std::u16string_view text;
        int n;
        int value;
    } cases[] = {
        {u"1F", 2, 0x1F},
        {u"c251", 4, 0xC251},
        {u"1C05&MI_00", 4, 0x1C05},
        {u"FFFF", 4, 0xFFFF},
        {u"ABCDE", 4, 0xABCD},
        {u"", 0, 0},
        {u"zz", 0, 0},
        {u"1", 2, -1},
        // Nothing past the end of the view is read.
        {u"1F"sv.substr(0, 1), 2, -1},
        {u"", 4, -1},
        {u"1G", 2, -1},
        {u" 1", 2, -1},
        {u"\u0131\u0131", 2, -1},
        {u"000000001", 9, 1},
        {u"100000000", 9, -1},
        {u"7FFFFFFF", 8, INT_MAX},
        // Eight digits fill the 32 bits: the top bit makes the result negative.
        {u"80000000", 8, INT_MIN},
    };
    // Each case is reported with its text and n, since the same text appears with different
    // counts.
    for (const auto& c : cases)
        EXPECT_EQ(kvx::HexToInt(QStringView(c.text), c.n), c.value) << Show(c.text) << " " << c.n;
}

// The value of the line's first field is read as hex into the span; success needs every byte of
// the span filled, and digits beyond it are ignored.
TEST(AnswerFields, ParseHexDataNeedsTheWholeBuffer) {
    // stored lists the bytes written even on failure: "DATA: 01 02" fails but keeps 0x01.
    const struct {
        std::u16string_view line;
        std::size_t count;
        bool ok;
        std::vector<quint8> stored;
    } cases[] = {
        {u"DATA: FFFFFFFF", 4, true, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"DATA: FFFFFFFF", 5, false, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"DATA: FFFFFFFF", 2, true, {0xFF, 0xFF}},
        {u"DATA:0102\r\n", 2, true, {0x01, 0x02}},
        {u"DATA: 01 02", 2, false, {0x01}},
        {u"DATA: 01;02", 2, false, {0x01}},
        {u"DATA:", 0, true, {}},
        {u"DATA:", 1, false, {}},
        {u"A: B: 01", 1, false, {}},
        {u"A:01:02", 1, true, {0x01}},
        {u": FF", 1, false, {}},
        {u"FF", 1, false, {}},
        {u"", 1, false, {}},
        {u"DATA\u013A FF", 1, false, {}},
    };
    for (const auto& c : cases) {
        // count + 1 bytes of 0xEE, of which the span sees count; the last one catches writes past
        // the end.
        std::vector<quint8> storage(c.count + 1, 0xEE);
        const bool ok = kvx::ParseHexData(Q(c.line), std::span(storage.data(), c.count));
        EXPECT_EQ(ok, c.ok) << Show(c.line) << " count " << c.count;
        std::vector<quint8> expected = c.stored;
        expected.resize(c.count + 1, 0xEE);
        // The bytes converted before a failure stay written, and the rest of the storage, guard
        // included, must keep 0xEE.
        EXPECT_EQ(storage, expected) << Show(c.line) << " count " << c.count;
    }
}

}  // namespace
