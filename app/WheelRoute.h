// Where a turn of the mouse wheel goes: to what lies under the pointer, and up through what holds
// it until one of them takes the turn. A list box, number box or slider changes its value by the
// wheel only while it has the keyboard focus the user gave it (clicked or tabbed into); without it
// the turn passes over the control, and over the parts it is made of, to what holds it, so that a
// page full of value boxes scrolls wherever the pointer is on it, and no value changes unseen.
#pragma once

#include <QLoggingCategory>
#include <Qt>
#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace kvx {

Q_DECLARE_LOGGING_CATEGORY(lcWheel)

// A widget on the way from the one under the pointer up to its window.
struct TWheelStop {
    bool valueControl = false;  // a list box, number box or slider: its value changes by the wheel
    bool focused = false;       // it, or a part of it, has the keyboard focus the user gave it
    bool last = false;          // the turn goes no higher: a window, or a widget that keeps the
                                // mouse to itself
};

// The stops offered the turn, in order, as indices into `way` (which starts under the pointer);
// the turn goes no further than the first of them that takes it.
std::vector<std::size_t> WheelOffers(std::span<const TWheelStop> way);

// What became of a turn offered along a way.
struct TWheelOutcome {
    // The turn was dealt with: it must not be delivered once more. False only when it failed
    // before any stop was offered it.
    bool handled = false;
    // The stop that took the turn outside every value control (a page or a list scrolled).
    std::optional<std::size_t> scrolled;
};

// Offers the turn to the stops WheelOffers names, through `offer` (true: that stop took it), until
// one takes it. An offer that throws ends the turn; the stop may have acted on it already, so the
// turn still counts as handled.
TWheelOutcome OfferTurn(std::span<const TWheelStop> way,
                        const std::function<bool(std::size_t)>& offer);

// The widget whose keyboard focus lets it take the wheel once the focus went to `to` for `reason`,
// `counted` being that widget before. Only the user gives such a focus: a click, Tab, Backtab or
// a shortcut. A widget that gets the focus back when its window is activated again or a drop-down
// closes counts as it did before; the focus a window gives its first control as it opens, or the
// program gives a control, does not count. A drop-down list or menu (`toPopup`) is part of what
// opened it, whichever way it takes the focus.
template <typename Widget>
Widget* WheelFocusAfter(Widget* counted, Widget* to, Qt::FocusReason reason, bool toPopup) {
    if (toPopup)
        return counted;
    switch (reason) {
        case Qt::MouseFocusReason:
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            return to;
        case Qt::ActiveWindowFocusReason:
        case Qt::PopupFocusReason:
            // Kept, to count again when the focus comes back to it.
            return counted;
        default:
            return to == counted ? counted : nullptr;
    }
}

}  // namespace kvx
