#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QWidget>

#include "app/WheelLatch.h"

class QKeyEvent;
class QWindow;
class TMainForm;

namespace kvx {

// Sees every event the application delivers and hands wheel events to
// TMainForm::ApplicationEvents1Message. A text box of the window does not take a key that is
// the shortcut of one of the window's actions that can run now (Ctrl+U, Ctrl+E and Ctrl+H are
// editing keys of line edits on X11): the action wins. It keeps what the wheel's routing needs to
// know of the other events: whether the user gave the focus, and whether the pointer has moved.
class ApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit ApplicationEvents(TMainForm* form);
    ~ApplicationEvents() override;

    // The widget that has the keyboard focus, when the user gave it that focus (kvx::
    // WheelFocusAfter); nothing otherwise.
    QWidget* WheelFocus() const;
    // What took the last turn that scrolled a page with the pointer at `at` over `window`, while
    // the pointer has stood there since; nothing otherwise.
    QWidget* HeldTurn(const QWindow& window, QPointF at) const;
    // A turn with the pointer at `at` over `window` scrolled what `taker` holds; none: it did not.
    void TurnTaken(QWidget* taker, const QWindow& window, QPointF at);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True (the override refused) when the key is the shortcut of an action that can run.
    bool YieldToWindowShortcut(QObject* watched, QKeyEvent* key) const;
    void SeeFocus(QWidget& widget, Qt::FocusReason reason);
    void SeeClick(QObject* watched, const QEvent& press);
    void SeePointer(QObject* watched, const QEvent& event);

    TMainForm* form_;
    QPointer<QWidget> wheelFocus_;
    TWheelLatch latch_;
    QPointer<QWidget> held_;
};

}  // namespace kvx
