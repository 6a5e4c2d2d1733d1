// Where a turn of the wheel goes, from the widget under the pointer up to its window.
#include <gtest/gtest.h>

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

}  // namespace
