#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <functional>

#include "ui/MessageDialogTypes.h"

class QDialog;
class QWidget;

// The tool's message dialogs: the platform's message box with a caption of our own, placed over
// its owner window and kept on that window's monitor. UI thread only.
namespace kvx {

// Where message dialogs go.
enum DialogPosition : std::uint8_t {
    dpScreenCenter = 0,     // the middle of the screen
    dpMainFormCenter = 1,   // centred over the main window
    dpOwnerFormCenter = 2,  // centred over the owner window (the main window without one)
};
// Centring over the owner from the start, before any window exists.
extern std::uint8_t ExtMsgDlgPosition;

// Shows a modal message box and returns the modal result of the button that closed it, or
// EscapeModalResult(buttons) when it was closed without one. Yes is the default button when
// offered, else OK, else Retry. An empty caption keeps the type's own ("Error", ...).
int ExtMessageDlg(const QString& caption, const QString& msg, MsgDlgType type,
                  MsgDlgButtons buttons, int helpCtx, QWidget* owner);
// The same with a chosen default button, which also takes the focus when it is offered.
// `opened`, when given, gets the box just before it is shown, for a caller that may have to close
// it before it is answered (it then ends as if closed without a button).
int ExtMessageDlgEx(const QString& caption, const QString& msg, MsgDlgType type,
                    MsgDlgButtons buttons, int helpCtx, MsgDlgBtn defaultButton, QWidget* owner,
                    const std::function<void(QDialog&)>& opened = {});

// Moves form, size unchanged, to the centre of owner's window (of the main window without an
// owner; of the screen without either).
void CenterFormOver(QWidget* form, QWidget* owner);
// The work area of the monitor nearest to form's centre; the primary one without a form.
QRect GetDialogWorkArea(const QWidget* form);
// Moves a top-level form into GetDialogWorkArea(form) when it sticks out. Leaves alone a form
// centred on the screen, a form inside another widget, and everything while there is no main
// window.
void KeepDialogOnScreen(QWidget* form);
// Where a dialog opens once its size is final: centred over its owner, then kept on the screen.
void PlaceOverOwner(QWidget* form);

// The application's main window: the TMainForm when there is one, else any top-level main
// window; nullptr without either.
QWidget* ApplicationMainForm();

}  // namespace kvx
