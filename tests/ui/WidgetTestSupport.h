#pragma once

// Helpers shared by the tests of the settings dialog, the dark style and the main window's
// settings.
#include <QApplication>
#include <QColor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "support/ModalWatcher.h"
#include "support/StyleRestore.h"
#include "ui/Styles.h"

namespace kvxtest {

// Relative luminance and contrast ratio as the accessibility guidelines define them: 4.5 is
// the least for body text, 3 for large or disabled text.
inline double Luminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

inline double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

}  // namespace kvxtest
