// The alphabets and the caret rule of the filtered text boxes.
#include <gtest/gtest.h>

#include "config/InputFilter.h"

namespace {

using kvx::TInputFilter;

TEST(InputFilterKeys, AdmittedAndRefusedCharacters) {
    const struct {
        TInputFilter filter;
        const char16_t* text;
        char16_t key;
        char16_t result;  // 0: refused
    } cases[] = {
        {TInputFilter::Phone, u"", u'+', u'+'},
        {TInputFilter::Phone, u"+7", u'+', 0},
        {TInputFilter::Phone, u" 12 ", u'+', u'+'},
        {TInputFilter::Phone, u"", u'5', u'5'},
        {TInputFilter::Phone, u"", u' ', 0},
        {TInputFilter::Phone, u"", u'a', 0},
        {TInputFilter::Vin, u"", u'b', u'B'},
        {TInputFilter::Vin, u"", u'q', 0},
        {TInputFilter::Vin, u"", u'I', 0},
        {TInputFilter::Vin, u"", u'O', 0},
        {TInputFilter::Vin, u"", u'P', u'P'},
        {TInputFilter::ServerAddress, u"", u':', u':'},
        {TInputFilter::ServerAddress, u"", u'.', u'.'},
        {TInputFilter::ServerAddress, u"", u'a', 0},
        {TInputFilter::ServerAddress, u"", u'"', 0},
        // Select all, copy, backspace and paste always pass; Enter, Escape, Ctrl+X, Ctrl+Z do not.
        {TInputFilter::Vin, u"", 1, 1},
        {TInputFilter::Phone, u"", 3, 3},
        {TInputFilter::ServerAddress, u"", 8, 8},
        {TInputFilter::Phone, u"", 22, 22},
        {TInputFilter::Phone, u"", 13, 0},
        {TInputFilter::Vin, u"", 27, 0},
        {TInputFilter::ServerAddress, u"", 24, 0},
        {TInputFilter::Phone, u"", 26, 0},
        // Nothing above code 255.
        {TInputFilter::ServerAddress, u"", u'\u0661', 0},
        {TInputFilter::Vin, u"", u'\u0410', 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.filter) << " key " << int(c.key));
        const auto passed = kvx::FilterKey(c.filter, QChar(c.key), QString::fromUtf16(c.text));
        if (c.result == 0)
            EXPECT_FALSE(passed.has_value());
        else
            EXPECT_EQ(passed.value_or(QChar()), QChar(c.result));
    }
}

TEST(InputFilterChange, TextAndCaretAfterTypingOrPasting) {
    const struct {
        TInputFilter filter;
        const char16_t* text;
        int caret;
        const char16_t* cleaned;
        int newCaret;
        bool changed;
    } cases[] = {
        // "+" typed between two digits goes again; the caret returns to where it stood.
        {TInputFilter::Phone, u"1+2", 2, u"12", 1, true},
        // A number with outer spaces, spaces and parentheses pasted into an empty box.
        {TInputFilter::Phone, u"  +7 (900) 123-45-67 ", 21, u"+79001234567", 12, true},
        // A letter and a digit pasted after two digits: the caret lands between the 2nd and 3rd.
        {TInputFilter::Phone, u"12a3", 4, u"123", 2, true},
        {TInputFilter::Phone, u"12 3", 3, u"123", 3, true},  // right after a space: at the end
        {TInputFilter::Phone, u"1+2+3", 5, u"123", 2, true},
        {TInputFilter::Phone, u"+12", 3, u"+12", 3, false},
        {TInputFilter::Vin, u"oil 7", 5, u"L7", 1, true},
        {TInputFilter::Vin, u"abc", 0, u"ABC", 3, true},
        {TInputFilter::Vin, u"XTA21099", 8, u"XTA21099", 8, false},
        {TInputFilter::ServerAddress, u" host\"name':80 ", 5, u"hostname:80", 4, true},
        {TInputFilter::ServerAddress, u"10.0.0.1:80", 11, u"10.0.0.1:80", 11, false},
        {TInputFilter::ServerAddress, u"\t\x01x\x02", 0, u"x", 1, true},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const kvx::TCleanedText out = kvx::CleanText(c.filter, text, c.caret);
        EXPECT_EQ(out.text, QString::fromUtf16(c.cleaned));
        EXPECT_EQ(out.changed, c.changed);
        if (c.changed) {
            EXPECT_EQ(out.caret, c.newCaret);
        }
        // A second run finds nothing to change.
        EXPECT_FALSE(kvx::CleanText(c.filter, out.text, out.caret).changed);
    }
}

// A box's length limit counts the characters kept: the text is cleaned first, then cut.
TEST(InputFilterChange, CutToTheLimitOnlyAfterCleaning) {
    const struct {
        TInputFilter filter;
        const char16_t* text;
        int caret;
        int limit;
        const char16_t* cleaned;
        int newCaret;
    } cases[] = {
        {TInputFilter::Vin, u" xta21700080123456", 18, 17, u"XTA21700080123456", 17},
        {TInputFilter::Vin, u"XTA21700080123456789", 20, 17, u"XTA21700080123456", 17},
        {TInputFilter::Phone, u"+7 (912) 345-67-89", 18, 17, u"+79123456789", 11},
        {TInputFilter::ServerAddress, u"  \"192.168.100.200:50001\"  ", 27, 23,
         u"192.168.100.200:50001", 21},
        // A caret noted past the cut stands at the end.
        {TInputFilter::Phone, u"12345a6", 7, 4, u"1234", 4},
        {TInputFilter::Vin, u"ABC", 3, 0, u"", 0},
    };
    for (const auto& c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        const kvx::TCleanedText out = kvx::CleanText(c.filter, text, c.caret, c.limit);
        EXPECT_EQ(out.text.toStdString(), QString::fromUtf16(c.cleaned).toStdString());
        EXPECT_EQ(out.caret, c.newCaret);
        EXPECT_TRUE(out.changed);
        EXPECT_FALSE(kvx::CleanText(c.filter, out.text, out.caret, c.limit).changed);
    }
}

}  // namespace
