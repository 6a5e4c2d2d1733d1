// The alphabets of the editor's filtered text boxes: what a typed key may put in, and how the
// whole text of a box is cleaned after every change (pasted text and text the program sets
// included). Plain functions of a text and a caret; the window only applies their results.
#pragma once

#include <QChar>
#include <QString>
#include <limits>
#include <optional>

namespace kvx {

enum class TInputFilter : quint8 {
    None,
    ServerAddress,  // digits, "." and ":" typed; anything but quote characters kept
    Phone,          // digits and one leading "+"
    Vin,            // 0-9 and A-Z without I, O and Q; lower case turned into capitals
};

// The language keys and built-in texts of a filter's balloon tip.
struct TFilterTip {
    const char* titleKey;
    const char* title;
    const char* textKey;
    const char* text;
};
TFilterTip FilterTip(TInputFilter filter);

// The key a box receives for a typed character: the character itself, a capital for a lower-case
// VIN letter, or nothing (refused: the box shows its balloon tip). `text` is the box's text
// before the key. Codes 1, 3, 8 and 22 (select all, copy, backspace, paste) always pass.
std::optional<QChar> FilterKey(TInputFilter filter, QChar key, const QString& text);

struct TCleanedText {
    QString text;
    int caret;  // characters before the caret
    bool changed;
};

// Cleans `text` (caret `caret` characters in): outer characters of code 32 and below go, then
// each character is kept or dropped by the filter's rule. The new caret is the number of kept
// characters before the character at the old caret's position (counted from 1 in the trimmed
// text), so a caret right after a kept character lands one place before it; without such a
// position (and, for a telephone number, when that character is a space) the caret goes to the
// end. Only then is the text cut to `maxLength` characters (its first ones), so that dropped
// characters take no room. `changed` is false when the result equals `text` as it was.
TCleanedText CleanText(TInputFilter filter, const QString& text, int caret,
                       int maxLength = std::numeric_limits<int>::max());

}  // namespace kvx
