#pragma once

#include <QRect>
#include <QString>
#include <QStringList>
#include <optional>

#include "storage/IniFile.h"
#include "ui/Settings.h"

// The contents of the tool's two settings files, "config.ini" (beside the program, read only)
// and "Settings.ini" (per user, written at exit), as plain reads and writes of an IniFile.
namespace kvx {

inline constexpr auto kConfigFileName = "config.ini";
inline constexpr auto kSettingsFileName = "Settings.ini";
// Either file holds a few keys and a command history of at most kTermHistoryMax lines; one beyond
// these bounds is not read, so that it cannot hold up the start or fill the memory.
inline constexpr IniLimits kSettingsFileLimits{
    .maxBytes = 1024 * 1024, .maxSections = 64, .maxLines = 4096};

// Marks a window position that was never stored.
inline constexpr int kNoBoundsValue = 2147483647;
// The terminal keeps this many commands, but only the first kStoredCommandsRead come back at
// start.
inline constexpr int kTermHistoryMax = 50;
inline constexpr int kStoredCommandsRead = 20;

// The three keys of SETTINGS, each read with its value in defaults when missing or not a number.
TSettings ReadSettingsSection(const IniFile& ini, const TSettings& defaults);
// Writes them in the order Language, DefaultOnConnect, DarkTheme. A language that was not found
// (no such language file) is left out, so that the file keeps the name it holds, and a name
// that is no language is never carried into it.
void WriteSettingsSection(IniFile& ini, const TSettings& settings, bool languageFound = true);

// The window bounds of APPLICATION as (Left, Top, Width, Height). Nothing when they are
// incomplete: either position missing or 2147483647, a width or height missing or not positive.
// Usable bounds are clamped to what a window can have (sizes up to 16777215, positions within
// about ±10^8) so that later rectangle arithmetic cannot overflow; a window that far off lies
// off every monitor and is pulled back by FitRectToWorkArea anyway.
std::optional<QRect> ReadWindowBounds(const IniFile& ini);
// Writes Top, Left, Width, Height in this order.
void WriteWindowBounds(IniFile& ini, const QRect& bounds);

// The non-empty values of COMMANDS C01 to C20, in that order.
QStringList ReadCommandHistory(const IniFile& ini);
// Replaces the whole COMMANDS section with the entries as C01, C02, ... ("C%.2d").
void WriteCommandHistory(IniFile& ini, const QStringList& commands);

// Where a window with these outer bounds goes so that it lies in workArea: moved left and up
// when it sticks out right or below, then moved right and down onto the work area's left and
// top edges, shrinking to the work area when it is larger. Computed without overflow for any
// rectangle.
QRect FitRectToWorkArea(const QRect& bounds, const QRect& workArea);

}  // namespace kvx
