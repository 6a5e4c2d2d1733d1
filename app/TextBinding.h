#pragma once

#include <QString>
#include <vector>

class QObject;

namespace kvx {

// Which text of a control a language key fills.
enum class TextRole {
    Caption,      // action/button/label/check box text, group or menu title, page tab text
    Hint,         // tool tip (and status tip of an action), page tab tool tip
    Placeholder,  // grey text of an empty edit or combo box
};

// One visible text of the window: the control, the part of it, the language key and the
// built-in Russian text (UTF-8). Each page keeps its table beside the code that builds it.
struct TextBinding {
    QObject* target;
    TextRole role;
    const char* key;
    const char* builtin;
};

using TextTable = std::vector<TextBinding>;

// Puts text into the given part of a control, whatever kind of control it is.
void ApplyText(QObject* target, TextRole role, const QString& text);

// Looks up every entry of a table in the current language and applies it.
void ApplyTexts(const TextTable& table);

}  // namespace kvx
