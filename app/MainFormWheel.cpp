// Mouse-wheel routing: a turn of the wheel acts on what lies under the pointer, not on the control
// that has the focus, and a value control without the focus the user gave it passes the turn to
// what holds it. The window's own shortcuts win over the keys that text boxes claim.
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>
#include <vector>

#include "app/ApplicationEvents.h"
#include "app/MainForm.h"
#include "app/WheelRoute.h"

namespace {

bool IsValueControl(const QWidget& w) {
    // A scroll bar is a slider too, but it scrolls what it belongs to.
    if (qobject_cast<const QScrollBar*>(&w) != nullptr)
        return false;
    return qobject_cast<const QComboBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractSlider*>(&w) != nullptr;
}

// Whether `w`, or a part of it, has the focus; `focus` is the widget with the focus when the user
// gave it, none otherwise.
bool HasFocusWithin(const QWidget& w, const QWidget* focus) {
    return focus != nullptr && (w.hasFocus() || w.isAncestorOf(focus));
}

// The top-level widget shown in `window`; none for a window that holds no widgets.
QWidget* WidgetOf(const QWindow& window) {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->windowHandle() == &window)
            return w;
    }
    return nullptr;
}

struct PassedWheel {
    bool handled = false;
    QPointer<QWidget> scrolled;  // what took the turn, outside every value control
};

// Offers the turn to each widget the rule names, from `from` (in the top-level widget `top`, where
// the turn's position lies) up, until one takes it. Qt passes a turn up this way only when it
// comes from the window system; a copy sent by the program goes to its receiver alone, so the
// passing up is done here. Sent copies also give no widget the focus, as Qt's own delivery of a
// turn would to a list or number box.
PassedWheel PassWheel(const QWheelEvent& turn, const QWidget& top, QWidget& from,
                      const QWidget* focus) {
    std::vector<QPointer<QWidget>> widgets;
    std::vector<kvx::TWheelStop> way;
    for (QWidget* w = &from; w != nullptr; w = w->parentWidget()) {
        widgets.emplace_back(w);
        way.push_back({IsValueControl(*w), HasFocusWithin(*w, focus),
                       w->isWindow() || w->testAttribute(Qt::WA_NoMousePropagation)});
        if (w->isWindow())
            break;
    }
    const kvx::TWheelOutcome outcome = kvx::OfferTurn(way, [&](std::size_t i) {
        QWidget* w = widgets[i];
        // Gone with what the turn did below it: the turn ends there.
        if (w == nullptr)
            return true;
        QWheelEvent copy(w->mapFrom(&top, turn.position()), turn.globalPosition(),
                         turn.pixelDelta(), turn.angleDelta(), turn.buttons(), turn.modifiers(),
                         turn.phase(), turn.inverted(), turn.source(), turn.pointingDevice());
        copy.setTimestamp(turn.timestamp());
        return QApplication::sendEvent(w, &copy) && copy.isAccepted();
    });
    PassedWheel passed{outcome.handled, {}};
    if (outcome.scrolled)
        passed.scrolled = widgets[*outcome.scrolled];
    return passed;
}

}  // namespace

namespace kvx {

ApplicationEvents::ApplicationEvents(TMainForm* form) : QObject(form), form_(form) {
    setObjectName(QStringLiteral("ApplicationEvents1"));
    qApp->installEventFilter(this);
}

ApplicationEvents::~ApplicationEvents() {
    if (qApp != nullptr)
        qApp->removeEventFilter(this);
}

QWidget* ApplicationEvents::WheelFocus() const {
    QWidget* focus = QApplication::focusWidget();
    return focus != nullptr && focus == wheelFocus_ ? focus : nullptr;
}

QWidget* ApplicationEvents::HeldTurn(const QWindow& window, QPointF at) const {
    return latch_.Holds(&window, at) ? held_.data() : nullptr;
}

void ApplicationEvents::TurnTaken(QWidget* taker, const QWindow& window, QPointF at) {
    held_ = taker;
    if (taker != nullptr)
        latch_.Hold(&window, at);
    else
        latch_.End();
}

bool ApplicationEvents::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::ShortcutOverride:
            return YieldToWindowShortcut(watched, static_cast<QKeyEvent*>(event));
        case QEvent::Wheel:
            return form_->ApplicationEvents1Message(watched, event);
        case QEvent::FocusIn: {
            // A dialog also tells a widget that has not got the focus that it has; only the real
            // focus counts.
            auto* widget = qobject_cast<QWidget*>(watched);
            if (widget != nullptr && widget == QApplication::focusWidget())
                SeeFocus(*widget, static_cast<QFocusEvent*>(event)->reason());
            return false;
        }
        case QEvent::MouseButtonPress:
            SeeClick(watched, *event);
            SeePointer(watched, *event);
            return false;
        case QEvent::MouseMove:
            SeePointer(watched, *event);
            return false;
        default:
            return false;
    }
}

void ApplicationEvents::SeeFocus(QWidget& widget, Qt::FocusReason reason) {
    wheelFocus_ = WheelFocusAfter(wheelFocus_.data(), &widget, reason,
                                  widget.window()->windowType() == Qt::Popup);
}

void ApplicationEvents::SeeClick(QObject* watched, const QEvent& press) {
    // A click on the control that has the focus already gives it no new focus, yet the user chose
    // it. Qt gives the focus a click brings before the widget sees the press.
    auto* widget = qobject_cast<QWidget*>(watched);
    QWidget* focus = QApplication::focusWidget();
    if (press.spontaneous() && widget != nullptr && focus != nullptr &&
        (focus == widget || focus->isAncestorOf(widget)))
        SeeFocus(*focus, Qt::MouseFocusReason);
}

void ApplicationEvents::SeePointer(QObject* watched, const QEvent& event) {
    if (!event.spontaneous())
        return;
    // A click addresses what is under the pointer now.
    if (event.type() == QEvent::MouseButtonPress) {
        latch_.End();
        return;
    }
    // Each move reaches the window first, then the widget under the pointer.
    if (auto* window = qobject_cast<QWindow*>(watched))
        latch_.PointerAt(window, static_cast<const QMouseEvent&>(event).globalPosition());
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
    // Only turns that come from the window system; what the program sends itself (a scroll area
    // handing a turn to its scroll bar) goes where it is sent.
    if (wheel == nullptr || !wheel->spontaneous())
        return false;
    // An open drop-down or menu takes every turn, as Qt hands it over.
    if (QApplication::activePopupWidget() != nullptr)
        return false;
    // The system hands the turn to the window under the pointer, with the pointer's place in it;
    // the widget there is found from that place, since the place on the screen is not known
    // everywhere (Wayland). A turn a widget gets later was left to Qt's own delivery here.
    auto* window = qobject_cast<QWindow*>(receiver);
    QWidget* top = window != nullptr ? WidgetOf(*window) : nullptr;
    if (top == nullptr)
        return false;
    QWidget* under = top->childAt(wheel->position().toPoint());
    if (under == nullptr)
        under = top;
    const QPointF at = wheel->globalPosition();
    QWidget* held = ApplicationEvents1->HeldTurn(*window, at);
    const bool holds = held != nullptr && (held == under || held->isAncestorOf(under));
    try {
        const PassedWheel passed =
            PassWheel(*wheel, *top, holds ? *held : *under, ApplicationEvents1->WheelFocus());
        if (!holds)
            ApplicationEvents1->TurnTaken(passed.scrolled, *window, at);
        return passed.handled;
    } catch (...) {
        // No widget was offered the turn yet: the window's own delivery gives it.
        qCWarning(kvx::lcWheel) << "a turn of the wheel was not handed on";
        return false;
    }
}
