#include "app/WheelRoute.h"

namespace kvx {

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

}  // namespace kvx
