/*
 * Fits top-level forms into their monitor's work area: the frame rectangle goes through
 * FitRectToWorkArea, and the result comes back as a move and a resize of the client area.
 */
#include "ui/FormWorkArea.h"

#include <QWidget>

#include "ui/MessageDialog.h"
#include "ui/SettingsFiles.h"

namespace kvx {

QRect GetFormWorkArea(const QWidget* form) {
    return GetDialogWorkArea(form != nullptr ? form->window() : nullptr);
}

void FitFormToWorkArea(QWidget* form) {
    if (form == nullptr || !form->isWindow())
        return;
    const QRect workArea = GetFormWorkArea(form);
    if (workArea.isEmpty())
        return;
    const QRect frame = form->frameGeometry();
    // The frame includes the window system's decoration, but resize takes the client size, so this
    // difference is subtracted from the fitted frame size.
    const QSize decoration = frame.size() - form->size();
    const bool placed = form->isVisible() || form->testAttribute(Qt::WA_Moved);
    const QRect fitted =
        FitRectToWorkArea(placed ? frame : QRect(workArea.topLeft(), frame.size()), workArea);
    if (placed && fitted.topLeft() != frame.topLeft())
        form->move(fitted.topLeft());
    if (fitted.size() != frame.size())
        form->resize(fitted.size() - decoration);
}

}  // namespace kvx
