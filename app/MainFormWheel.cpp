// Mouse-wheel routing: the wheel scrolls whatever lies under the pointer, not the control that
// has the focus.
#include <QApplication>
#include <QWheelEvent>

#include "app/ApplicationEvents.h"
#include "app/MainForm.h"

namespace kvx {

ApplicationEvents::ApplicationEvents(TMainForm* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("ApplicationEvents1"));
    qApp->installEventFilter(this);
}

ApplicationEvents::~ApplicationEvents() {
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

bool ApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel || routing_)
        return false;
    routing_ = true;
    const bool handled = form_->ApplicationEvents1Message(watched, event);
    routing_ = false;
    return handled;
}

}  // namespace kvx

bool TMainForm::ApplicationEvents1Message(QObject* receiver, QEvent* event) {
    auto* wheel = dynamic_cast<QWheelEvent*>(event);
    auto* target = qobject_cast<QWidget*>(receiver);
    if (wheel == nullptr || target == nullptr)
        return false;

    const QPoint globalPos = wheel->globalPosition().toPoint();
    QWidget* under = QApplication::widgetAt(globalPos);
    // Nothing of ours there (another program's window, or the desktop): leave it to the system.
    if (under == nullptr)
        return false;
    // Already on its way to the control under the pointer, or passing up to its parents.
    if (under == target || target->isAncestorOf(under))
        return false;

    try {
        QWheelEvent copy(under->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                         wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                         wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QApplication::sendEvent(under, &copy);
        return true;
    } catch (...) {
        return false;
    }
}
