// Mouse-wheel routing: the wheel scrolls whatever lies under the pointer, not the control that
// has the focus. The window's own shortcuts win over the keys that text boxes claim.
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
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
    if (event->type() == QEvent::ShortcutOverride)
        return YieldToWindowShortcut(watched, static_cast<QKeyEvent*>(event));
    if (event->type() != QEvent::Wheel || routing_)
        return false;
    routing_ = true;
    const bool handled = form_->ApplicationEvents1Message(watched, event);
    routing_ = false;
    return handled;
}

bool ApplicationEvents::YieldToWindowShortcut(QObject* watched, QKeyEvent* key) const {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget == nullptr || widget->window() != form_)
        return false;
    const QKeySequence pressed(key->keyCombination());
    for (const QAction* action : form_->actions()) {
        if (!action->isEnabled() || !action->isVisible())
            continue;
        for (const QKeySequence& shortcut : action->shortcuts()) {
            if (shortcut.matches(pressed) == QKeySequence::ExactMatch) {
                // Not taken as an override: the key goes on to the window's shortcut.
                key->ignore();
                return true;
            }
        }
    }
    return false;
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
