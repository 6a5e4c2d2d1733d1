// A language key with the built-in Russian text of a control, a list item or a message.
#pragma once

namespace kvx {

// A language key with its built-in Russian text (UTF-8); an empty key means no text.
struct TLangText {
    const char* key = "";
    const char* text = "";
    bool empty() const { return key[0] == '\0'; }
};

}  // namespace kvx
