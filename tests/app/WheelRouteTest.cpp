// Where a turn of the wheel goes, from the widget under the pointer up to its window, and what
// became of it.
#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <vector>

#include "app/WheelRoute.h"

namespace {

using kvx::TWheelStop;

constexpr TWheelStop kPlain{};
constexpr TWheelStop kWindow{.last = true};
constexpr TWheelStop kValueBox{.valueControl = true};
constexpr TWheelStop kFocusedValueBox{.valueControl = true, .focused = true};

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
        const kvx::TWheelOutcome outcome = kvx::OfferTurn(c.way, [&](std::size_t i) {
            offered.push_back(i);
            if (c.throwsAt == i)
                throw std::runtime_error("a handler failed");
            return c.takenBy == i;
        });
        // Even when a stop failed: it may have acted on the turn already.
        EXPECT_TRUE(outcome.handled) << "the turn would be delivered again";
        EXPECT_EQ(outcome.scrolled, c.scrolled);
        if (c.takenBy) {
            EXPECT_EQ(offered.back(), *c.takenBy) << "offered on after it was taken";
        }
    }
}

}  // namespace
