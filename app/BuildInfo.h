#pragma once

#include <QString>

namespace kvx {

// "1.3.6": three decimal numbers joined by points.
QString VersionText();

// When this build was made: two-digit day, English month, year, two blanks, time
// ("08 Dec 2025  19:39:07").
QString BuildDateText();

// Built-in text of the language key "AppTitle".
inline constexpr const char* kAppTitle = "Программа конфигурации KVX Lite";

}  // namespace kvx
