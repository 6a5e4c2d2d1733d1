// The mouse wheel as a person turns it: the pointer goes to a place on the screen, the wheel is
// turned there, and the window system hands the turn to the window under the pointer, which
// decides which of its widgets takes it.
#pragma once

#include <QtTest/qtestspontaneevent.h>

#include <QApplication>
#include <QPoint>
#include <QTest>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

namespace kvxtest {

// Moves the pointer over the top-level `window` to the screen position `global`.
inline void MovePointer(QWidget& window, const QPoint& global) {
    QTest::mouseMove(window.windowHandle(), window.windowHandle()->mapFromGlobal(global));
}

// What the window system knows of a window's place on the screen.
enum class ScreenPlace {
    Known,    // X11: a turn gives the pointer's place on the screen
    Unknown,  // Wayland: a window is not told where it stands, and its turns give the pointer's
              // place in the window as the place on the screen too
};

// Moves the pointer to `global` and turns the wheel there by `notches` (positive: away from the
// user, which scrolls up), then lets the window act on it. The turn goes to the window's own
// QWindow as the window system's turns do, marked as coming from the system, never to a widget
// inside it.
inline void TurnWheel(QWidget& window, const QPoint& global, int notches,
                      ScreenPlace place = ScreenPlace::Known) {
    MovePointer(window, global);
    QWindow* handle = window.windowHandle();
    const QPointF local = handle->mapFromGlobal(QPointF(global));
    QWheelEvent turn(local, place == ScreenPlace::Known ? QPointF(global) : local, QPoint(),
                     QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                     false);
    QSpontaneKeyEvent::setSpontaneous(&turn);
    // sendEvent would mark the turn as the program's own.
    qApp->notify(handle, &turn);
    QCoreApplication::processEvents();
}

}  // namespace kvxtest
