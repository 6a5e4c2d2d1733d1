/*
 * Gives tool buttons and tool bars a memory of each action's look. When only the enabled or
 * checked state changed, Qt's full re-read of the action is skipped. ActionButton mirrors just
 * those two states and returns. ActionToolBar drops such change events before QToolBar sees them.
 * Any other change is recorded and passed to Qt.
 */
#include "ui/ActionWidgets.h"

#include <QAction>
#include <QActionEvent>

namespace kvx {

ActionLook ActionLook::Of(const QAction& action) {
    // The icon is compared by its cache key, not by its pixels.
    return {action.iconText(), action.toolTip(),     action.statusTip(), action.icon().cacheKey(),
            action.font(),     action.isCheckable(), action.isVisible()};
}

ActionButton::ActionButton(QWidget* parent, const char* name, QAction* action)
    : QToolButton(parent) {
    setObjectName(QLatin1String(name));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setDefaultAction(action);
    // The starting look is recorded so that the first change event has something to compare
    // against.
    FShown = ActionLook::Of(*action);
}

void ActionButton::actionEvent(QActionEvent* event) {
    QAction* action = event->action();
    if (event->type() == QEvent::ActionChanged && action == defaultAction()) {
        ActionLook look = ActionLook::Of(*action);
        // Only the state is mirrored, and the base handler is not called, so no geometry update is
        // requested.
        if (look == FShown) {
            setEnabled(action->isEnabled());
            if (action->isCheckable())
                setChecked(action->isChecked());
            return;
        }
        FShown = std::move(look);
    }
    QToolButton::actionEvent(event);
}

void ActionToolBar::actionEvent(QActionEvent* event) {
    const QAction* action = event->action();
    switch (event->type()) {
        case QEvent::ActionAdded:
            // Each action on the bar has an entry from its addition to its removal.
            FShown.insert(action, ActionLook::Of(*action));
            break;
        case QEvent::ActionRemoved:
            FShown.remove(action);
            break;
        case QEvent::ActionChanged: {
            // The action's own button follows its state by itself; the bar's layout need not
            // run again for it.
            ActionLook look = ActionLook::Of(*action);
            const auto shown = FShown.find(action);
            // An action with no entry falls through, is recorded, and reaches QToolBar.
            if (shown != FShown.end() && *shown == look)
                return;
            FShown.insert(action, std::move(look));
            break;
        }
        default:
            break;
    }
    QToolBar::actionEvent(event);
}

}  // namespace kvx
