// What a number box reads from the text typed into it, whatever the box's range.
#include <gtest/gtest.h>

#include <QString>
#include <limits>
#include <optional>

#include "config/TypedNumber.h"

namespace {

// A text counts as being typed while it can still become a number, as an empty text or a lone sign
// can. Numbers out of range are clamped to the qint64 limits instead of refused, so
// "9223372036854775808" reads as the maximum.
TEST(TypedNumber, WholeNumbers) {
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    const struct {
        const char16_t* text;
        bool beingTyped;
        std::optional<qint64> number;
    } cases[] = {
        {u"", true, std::nullopt},
        {u"-", true, std::nullopt},
        {u"+", true, std::nullopt},
        {u"200", true, 200},
        {u"0012", true, 12},
        {u"-7", true, -7},
        {u"+7", true, 7},
        {u"9223372036854775807", true, kMax},
        {u"9223372036854775808", true, kMax},
        {u"99999999999999999999999", true, kMax},
        {u"-9223372036854775808", true, kMin},
        {u"-99999999999999999999999", true, kMin},
        {u"12a", false, std::nullopt},
        {u"1 2", false, std::nullopt},
        {u"--1", false, std::nullopt},
        {u"1-", false, std::nullopt},
        {u"1.5", false, std::nullopt},
        {u"\u0661", false, std::nullopt},  // a digit of another script
    };
    for (const auto& c : cases) {
        // UTF-16 keeps the other script's digit as a single character.
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        EXPECT_EQ(kvx::IsWholeNumberTyped(text), c.beingTyped);
        EXPECT_EQ(kvx::TypedWholeNumber(text), c.number);
    }
}

TEST(TypedNumber, DecimalNumbers) {
    const struct {
        const char* text;
        bool beingTyped;
    } cases[] = {
        {"", true},    {"-", true},    {".", true},     {"70", true},    {"-2.5", true},
        {"65.", true}, {".5", true},   {"1.25", false}, {"1.2.", false}, {"1,5", false},
        {"a", false},  {"1e5", false}, {"+-1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The separator is "." with one decimal place allowed. So "65." and "." pass as partial
        // input, "1.25" fails for its second decimal, and "1,5" fails for using the wrong
        // separator.
        EXPECT_EQ(kvx::IsDecimalNumberTyped(QString::fromLatin1(c.text), u'.', 1), c.beingTyped);
    }
}

}  // namespace
