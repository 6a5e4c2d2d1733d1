// Where a turn of the wheel goes, from the widget under the pointer up to its
// window; whose focus lets a value box take it; and how long a turn that
// scrolled a page holds the next ones.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/WheelLatch.h"
#include "app/WheelRoute.h"

namespace {

using kvx::TWheelStop;

// Stops are listed innermost first. A stop with every flag false is a plain widget. .last marks
// the top of the way, and nothing above it is offered, as with the window's stop.
constexpr TWheelStop kPlain{};
constexpr TWheelStop kWindow{.last = true};
constexpr TWheelStop kValueBox{.valueControl = true};
constexpr TWheelStop kFocusedValueBox{.valueControl = true, .focused = true};

// An unfocused value box hides itself and every stop below it from the turn. In the second case
// the field at 0 and the box at 1 are skipped, so the offers start at 2. A focused box lets the
// stops under it through. A .last stop ends the offers, but when it is itself an unfocused value
// box it is skipped with those below it, as {2, 3} shows.
TEST(WheelRouteTest, OffersTheTurnFromUnderThePointerUpPastValueBoxesWithoutTheFocus) {
    const struct {
        const char* what;
        std::vector<TWheelStop> way;  // from under the pointer up
        std::vector<std::size_t> offers;
    } cases[] = {
        {"a label in a group on a page", {kPlain, kPlain, kPlain, kWindow}, {0, 1, 2, 3}},
        {"a number box's text field, the box without the focus",
         {kPlain, kValueBox, kPlain, kPlain, kWindow},
         {2, 3, 4}},
        {"a number box's text field, the box with the focus",
         {{.focused = true}, kFocusedValueBox, kPlain, kWindow},
         {0, 1, 2, 3}},
        {"a list box without the focus", {kValueBox, kPlain, kWindow}, {1, 2}},
        {"a value box without the focus inside one with it",
         {kValueBox, kFocusedValueBox, kPlain, kWindow},
         {1, 2, 3}},
        {"a widget that keeps the mouse to itself", {kPlain, {.last = true}, kWindow}, {0, 1}},
        {"a value box without the focus that keeps the mouse to itself",
         {kValueBox, {.valueControl = true, .last = true}, kPlain, kWindow},
         {2, 3}},
        {"a window that is a value box without the focus",
         {{.valueControl = true, .last = true}},
         {}},
        {"nothing", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kvx::WheelOffers(c.way), c.offers);
    }
}

// OfferTurn calls the handler with each offered index in turn and stops at the first that returns
// true. scrolled names that stop only when it is not a value box. So the focused box at 0 takes
// the turn with scrolled empty, while the plain stop at 1 gives scrolled 1.
TEST(WheelRouteTest, TellsWhatTookTheTurnAndNeverLetsItBeDeliveredTwice) {
    const std::vector<TWheelStop> page{kPlain, kValueBox, kPlain, kWindow};
    const std::vector<TWheelStop> focusedBox{kFocusedValueBox, kPlain, kWindow};
    const struct {
        const char* what;
        std::vector<TWheelStop> way;
        std::optional<std::size_t> takenBy;  // none: no stop takes it
        std::optional<std::size_t> throwsAt;
        std::optional<std::size_t> scrolled;
    } cases[] = {
        {"the page past a box without the focus", page, 2, {}, 2},
        {"nothing takes it: the page is at its end", page, {}, {}, {}},
        {"the box with the focus", focusedBox, 0, {}, {}},
        {"the page above the box with the focus", focusedBox, 1, {}, 1},
        {"a window that is a box without the focus: nothing is offered it",
         {{.valueControl = true, .last = true}},
         {},
         {},
         {}},
        {"the first stop offered it fails", page, {}, 2, {}},
        {"a stop higher up fails after one below took no notice", page, {}, 3, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::size_t> offered;
        // The handler records each index it is asked about, throws at throwsAt and takes the turn
        // only at takenBy. An empty optional equals no index, so neither happens when unset.
        const kvx::TWheelOutcome outcome = kvx::OfferTurn(c.way, [&](std::size_t i) {
            offered.push_back(i);
            if (c.throwsAt == i)
                throw std::runtime_error("a handler failed");
            return c.takenBy == i;
        });
        // Even when a stop failed: it may have acted on the turn already.
        EXPECT_TRUE(outcome.handled) << "the turn would be delivered again";
        // A handler that threw leaves scrolled empty, as the last two cases expect.
        EXPECT_EQ(outcome.scrolled, c.scrolled);
        if (c.takenBy) {
            // Checked only when a stop took the turn; back() has an element then, because the
            // taker itself was offered.
            EXPECT_EQ(offered.back(), *c.takenBy) << "offered on after it was taken";
        }
    }
}

// Only the user gives a box the focus that lets it take the wheel.
TEST(WheelRouteTest, CountsTheFocusTheUserGave) {
    int box = 0;
    int other = 0;
    // counted is the box whose focus lets it take the wheel before the move, to is where the focus
    // goes, and after is what WheelFocusAfter should count next.
    const struct {
        const char* what;
        int* counted;
        int* to;
        Qt::FocusReason reason;
        bool toPopup;
        int* after;
    } cases[] = {
        {"a click", nullptr, &box, Qt::MouseFocusReason, false, &box},
        {"Tab", &other, &box, Qt::TabFocusReason, false, &box},
        {"Backtab", nullptr, &box, Qt::BacktabFocusReason, false, &box},
        {"a shortcut", &other, &box, Qt::ShortcutFocusReason, false, &box},
        {"a window's first control as the window opens", nullptr, &box, Qt::ActiveWindowFocusReason,
         false, nullptr},
        {"back to the box as its window is activated again", &box, &box,
         Qt::ActiveWindowFocusReason, false, &box},
        {"back to the box as its list closes", &box, &box, Qt::PopupFocusReason, false, &box},
        {"to another window's control, to count again on the way back", &box, &other,
         Qt::ActiveWindowFocusReason, false, &box},
        {"to the box's list as it opens", &box, &other, Qt::OtherFocusReason, true, &box},
        {"a click in the box's list", &box, &other, Qt::MouseFocusReason, true, &box},
        {"the program moves the focus on", &box, &other, Qt::OtherFocusReason, false, nullptr},
        {"the program gives the focus to a box", nullptr, &box, Qt::OtherFocusReason, false,
         nullptr},
        {"the program gives the focus back to the box the user chose", &box, &box,
         Qt::OtherFocusReason, false, &box},
        {"the menu bar", &box, &other, Qt::MenuBarFocusReason, false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A click, Tab, Backtab or shortcut counts the target. Activating a window or closing a
        // list keeps what was counted, even when the focus leaves for another window. A move into
        // a popup keeps it too. A move by the program keeps the count only when it lands on the
        // counted box, and the menu bar clears it.
        EXPECT_EQ(kvx::WheelFocusAfter(c.counted, c.to, c.reason, c.toPopup), c.after);
    }
}

// A latch set by Hold for a window and a point keeps holding only while later pointer reports name
// that same window and point. One report that differs clears it for good, as the move away and
// back shows, and End clears it too.
TEST(WheelRouteTest, ATurnThatScrolledHoldsUntilThePointerMoves) {
    const int window = 1;
    const int other = 2;
    const QPointF at(300, 200);
    const struct {
        const char* what;
        std::function<void(kvx::TWheelLatch&)> then;
        bool holds;
    } cases[] = {
        {"the pointer still", [](kvx::TWheelLatch&) {}, true},
        {"a report of the place it stands at", [&](auto& l) { l.PointerAt(&window, at); }, true},
        {"a move", [&](auto& l) { l.PointerAt(&window, at + QPointF(0, 1)); }, false},
        {"a move away and back",
         [&](auto& l) {
             l.PointerAt(&window, at + QPointF(5, 0));
             l.PointerAt(&window, at);
         },
         false},
        {"the same place over another window", [&](auto& l) { l.PointerAt(&other, at); }, false},
        {"ended by a click", [](auto& l) { l.End(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kvx::TWheelLatch latch;
        EXPECT_FALSE(latch.Holds(&window, at)) << "nothing scrolled yet";
        latch.Hold(&window, at);
        c.then(latch);
        EXPECT_EQ(latch.Holds(&window, at), c.holds);
        // Even a latch that holds answers false for another window or another point.
        EXPECT_FALSE(latch.Holds(&other, at));
        EXPECT_FALSE(latch.Holds(&window, at + QPointF(1, 0)));
    }
}

}  // namespace
