#pragma once

#include <QRect>

class QWidget;

namespace kvx {

// The work area (the desktop without panels and task bars) of the monitor nearest to form's
// window; the primary monitor's without a form. Empty without any screen.
QRect GetFormWorkArea(const QWidget* form);

// Moves, and if needed shrinks, a top-level form into the work area of its monitor (see
// FitRectToWorkArea). A form inside another widget is left alone. A window that has not been
// shown or moved yet is placed by the window system, so it only gets its size fitted.
void FitFormToWorkArea(QWidget* form);

}  // namespace kvx
