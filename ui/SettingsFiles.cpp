/*
 * Maps the tool's settings onto an IniFile through the sections SETTINGS, APPLICATION and
 * COMMANDS, each read and written by its own pair of functions. Missing keys fall back to caller
 * defaults or to std::nullopt. Window bounds read back are clamped so that FitRectToWorkArea,
 * which does its sums in 64 bits, can later place them on a monitor. Writing the command history
 * erases the section first, so no entries from an earlier run survive past the new list.
 */
#include "ui/SettingsFiles.h"

#include <algorithm>
#include <cstdint>

namespace kvx {

namespace {

constexpr QStringView kSettingsSection = u"SETTINGS";
constexpr QStringView kApplicationSection = u"APPLICATION";
constexpr QStringView kCommandsSection = u"COMMANDS";

// Limits that keep x + width and y + height far inside int for any stored bounds.
constexpr int kMaxWindowExtent = 16777215;  // the largest size a widget may have
// 1 << 27 is 134217728; adding the largest size of 16777215 gives 150994943, far below the int
// maximum of about 2.1e9.
constexpr int kMaxWindowOffset = 1 << 27;

// Zero-padded to two digits, so 1 gives "C01" and 20 gives "C20"; a position of 100 or more simply
// grows, as in "C100".
QString CommandKey(int position) {
    return QStringLiteral("C%1").arg(position, 2, 10, QLatin1Char('0'));
}

}  // namespace

TSettings ReadSettingsSection(const IniFile& ini, const TSettings& defaults) {
    TSettings settings;
    // Each read falls back to the matching field of defaults, so a missing key keeps the caller's
    // value rather than an empty or false one.
    settings.Language = ini.ReadString(kSettingsSection, u"Language", defaults.Language);
    settings.DefaultOnConnect =
        ini.ReadBool(kSettingsSection, u"DefaultOnConnect", defaults.DefaultOnConnect);
    settings.DarkTheme = ini.ReadBool(kSettingsSection, u"DarkTheme", defaults.DarkTheme);
    return settings;
}

void WriteSettingsSection(IniFile& ini, const TSettings& settings, bool languageFound) {
    // When false, the Language key is not written at all, and the file keeps whatever name it
    // already has.
    if (languageFound)
        ini.WriteString(kSettingsSection, u"Language", settings.Language);
    ini.WriteBool(kSettingsSection, u"DefaultOnConnect", settings.DefaultOnConnect);
    ini.WriteBool(kSettingsSection, u"DarkTheme", settings.DarkTheme);
}

std::optional<QRect> ReadWindowBounds(const IniFile& ini) {
    const int top = ini.ReadInteger(kApplicationSection, u"Top", kNoBoundsValue);
    const int left = ini.ReadInteger(kApplicationSection, u"Left", kNoBoundsValue);
    const int width = ini.ReadInteger(kApplicationSection, u"Width", 0);
    const int height = ini.ReadInteger(kApplicationSection, u"Height", 0);
    // A missing Top or Left reads as kNoBoundsValue, the stored "never set" marker. The zero
    // default for Width and Height makes a missing size fail the positive test.
    if (top == kNoBoundsValue || left == kNoBoundsValue || width <= 0 || height <= 0)
        return std::nullopt;
    // Only positive sizes reach this line. For example, Left 500000000 becomes 134217728, and
    // Width 20000000 becomes 16777215.
    return QRect(std::clamp(left, -kMaxWindowOffset, kMaxWindowOffset),
                 std::clamp(top, -kMaxWindowOffset, kMaxWindowOffset),
                 std::min(width, kMaxWindowExtent), std::min(height, kMaxWindowExtent));
}

void WriteWindowBounds(IniFile& ini, const QRect& bounds) {
    ini.WriteInteger(kApplicationSection, u"Top", bounds.y());
    ini.WriteInteger(kApplicationSection, u"Left", bounds.x());
    ini.WriteInteger(kApplicationSection, u"Width", bounds.width());
    ini.WriteInteger(kApplicationSection, u"Height", bounds.height());
}

QStringList ReadCommandHistory(const IniFile& ini) {
    QStringList commands;
    for (int n = 1; n <= kStoredCommandsRead; ++n) {
        QString command = ini.ReadString(kCommandsSection, CommandKey(n), QString());
        if (!command.isEmpty())
            commands.append(std::move(command));
    }
    return commands;
}

void WriteCommandHistory(IniFile& ini, const QStringList& commands) {
    // Erasing first means a shorter list leaves nothing stale behind: writing 5 entries after 12
    // were stored leaves no C06 to C12.
    ini.EraseSection(kCommandsSection);
    for (qsizetype i = 0; i < commands.size(); ++i) {
        // A line break inside a value would end the line and corrupt the file.
        QString command = commands[i];
        command.replace(u'\r', u' ').replace(u'\n', u' ');
        // Keys count from 1 while the list counts from 0, so entry 0 is stored as C01.
        ini.WriteString(kCommandsSection, CommandKey(static_cast<int>(i) + 1), command);
    }
}

QRect FitRectToWorkArea(const QRect& bounds, const QRect& workArea) {
    // An empty work area gives nothing to fit into, so the bounds come back unchanged.
    if (workArea.isEmpty())
        return bounds;
    // Edges as in the window system: right and bottom exclusive.
    const std::int64_t width = bounds.width();
    const std::int64_t height = bounds.height();
    std::int64_t left = bounds.x();
    std::int64_t top = bounds.y();
    // The sums are done in 64 bits, so x + width cannot overflow here for any QRect.
    std::int64_t right = left + width;
    std::int64_t bottom = top + height;
    const std::int64_t areaLeft = workArea.x();
    const std::int64_t areaTop = workArea.y();
    const std::int64_t areaRight = areaLeft + workArea.width();
    const std::int64_t areaBottom = areaTop + workArea.height();

    // An overhang on the right or below moves the window back by that amount and keeps its size.
    // For example, left 1800 and width 400 on an area ending at 1920 gives left 1720.
    if (right > areaRight) {
        left -= right - areaRight;
        right = areaRight;
    }
    if (bottom > areaBottom) {
        top -= bottom - areaBottom;
        bottom = areaBottom;
    }
    // The left and top edges are applied last, so they win: a window larger than the area starts
    // at its edge and is cut at the far side. For example, with area 0..1920 and width 2500, the
    // first step gives left -580; here left becomes 0, right 1920, and width 1920.
    if (left < areaLeft) {
        left = areaLeft;
        right = std::min(left + width, areaRight);
    }
    if (top < areaTop) {
        top = areaTop;
        bottom = std::min(top + height, areaBottom);
    }
    return QRect(static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                 static_cast<int>(bottom - top));
}

}  // namespace kvx
