#pragma once

#include <QString>

namespace kvx {

// The tool's own settings. Two records are equal when all three fields are, the language name
// compared exactly, letter case included.
struct TSettings {
    QString Language;  // base name of the language file; "Russian" is built in
    bool DarkTheme = false;
    bool DefaultOnConnect = true;

    friend bool operator==(const TSettings&, const TSettings&) = default;
};

}  // namespace kvx
