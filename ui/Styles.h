#pragma once

#include <QPalette>
#include <QString>

class QWidget;

// The application's visual style. A style is always active once the application object exists:
// the one the platform chose at start (its name is kept in StartStyleName) or the dark style
// "Carbon", which is Fusion with the palette below. Switching happens at run time for the whole
// process. UI thread only.
namespace kvx {

inline constexpr auto kDarkStyleName = "Carbon";

// Name of the style active when the program started; switching the dark style off returns to it.
extern QString StartStyleName;

// The palette of "Carbon": light text on dark grey in every colour group, so that no role
// puts dark text on a dark ground or leaves a light area.
QPalette CarbonPalette();

// True while the application has a style (always, once QApplication exists).
bool IsStyleActive();
// "Carbon" while the dark style is on, else the name of the application's style; empty without
// an application.
QString ActiveStyleName();
// Switches the application to the named style: "Carbon" (any letter case), or any style the
// platform offers by name, which then comes with its own standard palette. Nothing changes when
// the style is active already. False when there is no such style; the active style then stays.
bool ApplyStyle(const QString& name);
// ApplyStyle, and when the style cannot be applied an error box over owner that names it, as a
// style manager does. The result is ApplyStyle's.
bool TrySetStyle(const QString& name, QWidget* owner);

}  // namespace kvx
