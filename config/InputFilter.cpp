/*
 * Decides, for each filtered text box, which typed keys pass and how a whole text is cleaned.
 * FilterKey judges one key against the text before it, and CleanText rebuilds the full text
 * afterwards; both share the digit and VIN tests and the trimming of outer control characters.
 * FilterTip gives the keys and texts of the balloon shown on a refusal.
 */
#include "config/InputFilter.h"

#include <algorithm>

namespace kvx {

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool IsVinCharacter(char16_t c) {
    return IsDigit(c) || (c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q');
}

char16_t VinCapital(char16_t c) {
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool IsEditingControl(char16_t c) {
    return c == 1 || c == 3 || c == 8 || c == 22;
}

// Drops leading and trailing characters of code 32 and below, spaces included; a text made only of
// them gives an empty string.
QString TrimControls(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= 32)
        ++first;
    while (last > first && text[last - 1].unicode() <= 32)
        --last;
    return text.mid(first, last - first);
}

}  // namespace

TFilterTip FilterTip(TInputFilter filter) {
    switch (filter) {
        case TInputFilter::ServerAddress:
            return {"ServerAddressUnacceptableCharacterTitle", "Неприемлемый символ",
                    "ServerAddressUnacceptableCharacterText",
                    "Можно вводить только разрешённые символы (.:0123456789)"};
        case TInputFilter::Phone:
            return {"PhoneNumberUnacceptableCharacterTitle", "Неприемлемый символ",
                    "PhoneNumberUnacceptableCharacterText",
                    "Можно вводить только разрешённые символы (+, 0..9)"};
        case TInputFilter::Vin:
            return {"VINUnacceptableCharacterTitle", "Неприемлемый символ",
                    "VINUnacceptableCharacterText",
                    "Можно вводить только разрешённые символы (0..9, A..H, J..N, P, R..Z)"};
        case TInputFilter::None:
            break;
    }
    return {"", "", "", ""};
}

std::optional<QChar> FilterKey(TInputFilter filter, QChar key, const QString& text) {
    char16_t c = key.unicode();
    if (filter == TInputFilter::None || IsEditingControl(c))
        return key;
    bool admitted = false;
    switch (filter) {
        case TInputFilter::ServerAddress:
            admitted = IsDigit(c) || c == u'.' || c == u':';
            break;
        case TInputFilter::Phone:
            // Only whether a '+' exists anywhere is tested, not where the caret is. A '+' typed
            // after digits therefore passes here, and CleanText then drops it, since it keeps a
            // '+' only while nothing is kept yet.
            admitted = IsDigit(c) || (c == u'+' && !TrimControls(text).contains(u'+'));
            break;
        case TInputFilter::Vin:
            // Capitalised before the test, so 'a' comes back as 'A', while 'i' becomes 'I' and is
            // refused.
            c = VinCapital(c);
            admitted = IsVinCharacter(c);
            break;
        case TInputFilter::None:
            break;
    }
    if (!admitted)
        return std::nullopt;
    return QChar(c);
}

TCleanedText CleanText(TInputFilter filter, const QString& text, int caret, int maxLength) {
    const QString trimmed = TrimControls(text);
    QString kept;
    kept.reserve(trimmed.size());
    int noted = -1;
    for (qsizetype i = 0; i < trimmed.size(); ++i) {
        char16_t c = trimmed[i].unicode();
        const bool phoneSpace = filter == TInputFilter::Phone && c == u' ';
        // Notes the kept count before the character just left of the old caret. With Phone, "12a4"
        // with caret 3 keeps "124" and puts the caret at 2.
        if (i + 1 == caret && !phoneSpace)
            noted = static_cast<int>(kept.size());
        bool keep = true;
        switch (filter) {
            case TInputFilter::ServerAddress:
                keep = c != u'\'' && c != u'"';
                break;
            case TInputFilter::Phone:
                keep = IsDigit(c) || (c == u'+' && kept.isEmpty());
                break;
            case TInputFilter::Vin:
                c = VinCapital(c);
                keep = IsVinCharacter(c);
                break;
            case TInputFilter::None:
                break;
        }
        if (keep)
            kept.append(QChar(c));
    }
    // The cut comes only after filtering, so dropped characters take no room; a negative maxLength
    // empties the text.
    kept.truncate(std::max(maxLength, 0));
    if (kept == text)
        return {text, caret, false};
    const int newCaret =
        noted >= 0 ? std::min(noted, static_cast<int>(kept.size())) : static_cast<int>(kept.size());
    return {kept, newCaret, true};
}

}  // namespace kvx
