#include "app/WheelRoute.h"

namespace kvx {

Q_LOGGING_CATEGORY(lcWheel, "kvx.wheel")

std::vector<std::size_t> WheelOffers(std::span<const TWheelStop> way) {
    // Past the outermost value control without the focus: what lies inside it is part of it (a
    // number box's text field), and what holds it may scroll.
    std::size_t first = 0;
    for (std::size_t i = 0; i < way.size(); ++i) {
        if (way[i].valueControl && !way[i].focused)
            first = i + 1;
    }
    std::vector<std::size_t> offers;
    for (std::size_t i = first; i < way.size(); ++i) {
        offers.push_back(i);
        if (way[i].last)
            break;
    }
    return offers;
}

TWheelOutcome OfferTurn(std::span<const TWheelStop> way,
                        const std::function<bool(std::size_t)>& offer) {
    TWheelOutcome outcome;
    try {
        const std::vector<std::size_t> offers = WheelOffers(way);
        outcome.handled = true;
        for (const std::size_t i : offers) {
            if (!offer(i))
                continue;
            bool inValueControl = false;
            for (std::size_t j = i; j < way.size(); ++j)
                inValueControl = inValueControl || way[j].valueControl;
            if (!inValueControl)
                outcome.scrolled = i;
            break;
        }
    } catch (...) {
        qCWarning(lcWheel) << "a turn of the wheel was not handed on";
    }
    return outcome;
}

}  // namespace kvx
