// The value routines of the configuration record: clamps, flags, GNSS rate, text fields, VIN
// and the unit's three-part APN value.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <array>
#include <string>

#include "config/ConfigValues.h"

namespace {

using kvx::TCharArray;

// The whole field as raw bytes, the ones after the first NUL included, so a test sees any byte the
// routine left unwritten.
template <std::size_t N>
std::string Bytes(const TCharArray<N>& field) {
    return std::string(field.begin(), field.end());
}

// The bytes a field of `size` should hold: `text` followed by NULs up to `size`; for example "abc"
// and 32 give "abc" and 29 NULs.
std::string Padded(std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
}

// Each clamp keeps its value inside the inclusive range [min, max], compared at the routine's own
// width and signedness.
TEST(Clamps, EachAtItsBoundsAndOwnWidth) {
    EXPECT_EQ(kvx::ClampWord(0, 1, 14400), 1);
    EXPECT_EQ(kvx::ClampWord(65535, 0, 2000), 2000);
    EXPECT_EQ(kvx::ClampWord(1, 1, 14400), 1);
    EXPECT_EQ(kvx::ClampWord(14400, 1, 14400), 14400);
    EXPECT_EQ(kvx::ClampInteger(-5, 0, 900), 0);
    EXPECT_EQ(kvx::ClampInteger(901, 0, 900), 900);
    EXPECT_EQ(kvx::ClampInteger(INT32_MIN, INT32_MIN, 0), INT32_MIN);
    EXPECT_EQ(kvx::ClampInteger(-1, -10, -2), -2);  // signed comparison
    EXPECT_EQ(kvx::ClampCardinal(4294967295u, 0, 4294967295u), 4294967295u);
    EXPECT_EQ(kvx::ClampCardinal(2000000000u, 0, 1999999999u), 1999999999u);
    EXPECT_EQ(kvx::ClampCardinal(4, 5, 50), 5u);
    EXPECT_EQ(kvx::ClampByte(255, 0, 23), 23);
    EXPECT_EQ(kvx::ClampByte(0, 1, 200), 1);
    EXPECT_EQ(kvx::ClampByte(200, 1, 200), 200);
    // At its own width only: a 32-bit 65536 clamped as a word would have become 0 first.
    EXPECT_EQ(kvx::ClampCardinal(65536, 0, 65535), 65535u);
    // The cast wraps 65536 to 0 before the call, so the word clamp lifts it to the lower bound 1.
    EXPECT_EQ(kvx::ClampWord(static_cast<quint16>(65536u), 1, 100), 1);
}

TEST(BoolToByte, AnyNonZeroIsOne) {
    for (const quint8 v : {1, 2, 255})
        EXPECT_EQ(kvx::BoolToByte(v), 1) << int(v);
    EXPECT_EQ(kvx::BoolToByte(0), 0);
}

// Only 2, 5 and 10 pass through unchanged; any other rate, 0 and 65535 included, becomes 1.
TEST(NormalizeGnssDataRate, KeepsTheKnownRatesOnly) {
    for (const quint16 kept : {2, 5, 10})
        EXPECT_EQ(kvx::NormalizeGnssDataRate(kept), kept);
    for (const quint16 other : {0, 1, 3, 4, 6, 11, 20, 65535})
        EXPECT_EQ(kvx::NormalizeGnssDataRate(other), 1) << other;
}

// One text to copy, the return value expected, and the characters the field should hold before
// NULs fill the rest of it.
struct CopyCase {
    const char* what;
    QString text;
    bool ok;
    std::string stored;  // the field's characters before its NUL
};

QString Repeat(char c, int n) {
    return QString(n, QChar(c));
}

TEST(StrToCharArray, CopiesWhatFitsAndSaysWhetherAllDid) {
    const QString above255 = QStringLiteral("abc") + QChar(0x0416) + QStringLiteral("de");
    const CopyCase cases[] = {
        {"31 characters fit 32 bytes", Repeat('x', 31), true, std::string(31, 'x')},
        {"32 characters keep 31", Repeat('y', 32), false, std::string(31, 'y')},
        {"fourth above 255 keeps three", above255, false, "abc"},
        {"empty", QString(), true, ""},
        {"Latin-1 bytes", QStringLiteral("\u00e9\u00ff\u0080 ;'\""), true, "\xe9\xff\x80 ;'\""},
        {"control bytes kept", QStringLiteral("a\tb\x01"), true, "a\tb\x01"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TCharArray<32> field;
        // 0xEE in every byte shows whether the routine writes NULs over the whole rest of the
        // field, not just one terminator.
        field.fill(0xEE);
        EXPECT_EQ(kvx::StrToCharArray(field, c.text), c.ok);
        EXPECT_EQ(Bytes(field), Padded(c.stored, 32));
    }
}

// A zero-length span returns false and leaves memory alone, as the untouched guard shows; a
// one-byte field has room only for the NUL of an empty text.
TEST(StrToCharArray, AnEmptyFieldIsNeverWritten) {
    std::array<quint8, 1> guard{0xEE};
    EXPECT_FALSE(kvx::StrToCharArray(std::span<quint8>(guard.data(), 0), u"a"));
    EXPECT_FALSE(kvx::StrToCharArray({}, u""));
    EXPECT_EQ(guard[0], 0xEE);
    // One byte holds only the NUL.
    EXPECT_TRUE(kvx::StrToCharArray(guard, u""));
    EXPECT_EQ(guard[0], 0);
    EXPECT_FALSE(kvx::StrToCharArray(guard, u"a"));
}

// Returns true only for exactly 17 accepted characters (upper-case letters other than I, O and Q,
// plus digits). Copying stops at the first rejected character, so "XTA21O..." keeps "XTA21", and
// stops at 17 characters, leaving room for the NUL.
TEST(StrToVin, TakesSeventeenVinCharacters) {
    const CopyCase cases[] = {
        {"17 valid", QStringLiteral("XTA21099012345678"), true, "XTA21099012345678"},
        {"16 valid", QStringLiteral("XTA2109901234567"), false, "XTA2109901234567"},
        {"O in sixth place", QStringLiteral("XTA21O99012345678"), false, "XTA21"},
        {"I", QStringLiteral("XTAI1099012345678"), false, "XTA"},
        {"Q", QStringLiteral("QTA21099012345678"), false, ""},
        {"lower case", QStringLiteral("xta21099012345678"), false, ""},
        {"empty", QString(), false, ""},
        {"above 255", QStringLiteral("XT") + QChar(0x0410), false, "XT"},
        {"18 valid keep 17", QStringLiteral("XTA210990123456789"), false, "XTA21099012345678"},
    };
    for (const CopyCase& c : cases) {
        SCOPED_TRACE(c.what);
        TCharArray<18> field;
        field.fill(0xEE);
        EXPECT_EQ(kvx::StrToVin(field, c.text), c.ok);
        EXPECT_EQ(Bytes(field), Padded(c.stored, 18));
    }
    // A 17-byte field holds at most 16 characters and the NUL, so even a valid VIN is cut to 16
    // and the call fails.
    TCharArray<17> tooSmall;
    EXPECT_FALSE(kvx::StrToVin(tooSmall, u"XTA21099012345678"));
    EXPECT_EQ(Bytes(tooSmall), Padded("XTA2109901234567", 17));
}

// Each byte maps to the Latin-1 character of the same code, 233 to U+00E9, and reading stops at
// the first NUL or at the field's end.
TEST(CharArrayToStr, ReadsUpToTheNulOrTheWholeField) {
    const std::array<quint8, 4> noNul{'a', 233, 'b', 255};
    EXPECT_EQ(kvx::CharArrayToStr(noNul), QStringLiteral("a\u00e9b\u00ff"));
    EXPECT_EQ(kvx::CharArrayToStr(noNul).at(1).unicode(), 233);
    const std::array<quint8, 4> withNul{'a', 0, 'b', 'c'};
    EXPECT_EQ(kvx::CharArrayToStr(withNul), QStringLiteral("a"));
    const std::array<quint8, 2> firstNul{0, 'x'};
    EXPECT_EQ(kvx::CharArrayToStr(firstNul), QString());
    EXPECT_EQ(kvx::CharArrayToStr({}), QString());
}

struct ApnCase {
    const char* what;
    QString line;
    bool ok;
    const char* apn;
    const char* username;
    const char* password;
};

// The text after "Value:" (any case) must be three double-quoted parts separated by commas, with
// blanks allowed around them. Anything after the third closing quote is ignored. An empty value,
// or a single pair of quotes, gives three empty parts. Each part must fit 31 characters and use
// only codes up to 255.
TEST(ParseAPN, ReadsTheThreeQuotedParts) {
    const QString part32 = QStringLiteral("\"") + Repeat('p', 32) + QStringLiteral("\"");
    const QString part31 = QStringLiteral("\"") + Repeat('p', 31) + QStringLiteral("\"");
    const ApnCase cases[] = {
        {"plain", QStringLiteral("Name: EGTS_GPRS_APN; Value: \"era\",\"\",\"\""), true, "era", "",
         ""},
        {"all three", QStringLiteral("Value: \"internet\",\"user\",\"pass\""), true, "internet",
         "user", "pass"},
        {"blanks around", QStringLiteral("Value:  \"a\" , \"b b\",  \"c,d\"  "), true, "a", "b b",
         "c,d"},
        {"empty value", QStringLiteral("Name: X; Value:"), true, "", "", ""},
        {"two quotes", QStringLiteral("Value: \"\""), true, "", "", ""},
        {"rest ignored", QStringLiteral("Value: \"a\",\"b\",\"c\" junk \""), true, "a", "b", "c"},
        {"field name in any case", QStringLiteral("vALUE: \"a\",\"b\",\"c\""), true, "a", "b", "c"},
        {"31 characters", QStringLiteral("Value: ") + part31 + QStringLiteral(",\"\",\"\""), true,
         "ppppppppppppppppppppppppppppppp", "", ""},
        {"Latin-1", QStringLiteral("Value: \"\u00e9\",\"\",\"\u00ff\""), true, "\xe9", "", "\xff"},
        {"two parts only", QStringLiteral("Value: \"a\",\"b\""), false, "", "", ""},
        {"no comma", QStringLiteral("Value: \"a\" \"b\",\"c\""), false, "", "", ""},
        {"unquoted", QStringLiteral("Value: a,\"b\",\"c\""), false, "", "", ""},
        {"double comma", QStringLiteral("Value: \"a\",,\"b\",\"c\""), false, "", "", ""},
        {"unclosed", QStringLiteral("Value: \"a\",\"b\",\"c"), false, "", "", ""},
        {"32 characters", QStringLiteral("Value: ") + part32 + QStringLiteral(",\"\",\"\""), false,
         "", "", ""},
        {"above 255", QStringLiteral("Value: \"a\",\"\u0416\",\"c\""), false, "", "", ""},
        {"no Value field", QStringLiteral("Name: EGTS_GPRS_APN"), false, "", "", ""},
        {"one quote", QStringLiteral("Value: \""), false, "", "", ""},
    };
    for (const ApnCase& c : cases) {
        SCOPED_TRACE(c.what);
        kvx::TAPN apn;
        // Earlier contents in two fields let the failure cases prove that nothing was partly
        // written.
        kvx::StrToCharArray(apn.apn, u"old");
        kvx::StrToCharArray(apn.username, u"olduser");
        const kvx::TAPN before = apn;
        ASSERT_EQ(kvx::ParseAPN(c.line, apn), c.ok);
        // On failure the whole record must equal its earlier copy: no field was touched, even when
        // one or two parts were already good.
        if (!c.ok) {
            EXPECT_EQ(apn, before);
            continue;
        }
        // On success each field is rewritten in full: "era" replaces "old" and NULs fill the
        // remaining bytes.
        EXPECT_EQ(Bytes(apn.apn), Padded(c.apn, 32));
        EXPECT_EQ(Bytes(apn.username), Padded(c.username, 32));
        EXPECT_EQ(Bytes(apn.password), Padded(c.password, 32));
    }
}

}  // namespace
