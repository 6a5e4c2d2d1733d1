#pragma once

// Helpers shared by the tests of the settings dialog, the dark style and the main window's
// settings.
#include <QApplication>
#include <QColor>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <functional>

#include "ui/Styles.h"

namespace kvxtest {

// Notes the style the test program started with as the tool's start style, and puts it back when
// the test ends, so that a dark style one test switched on never reaches the next.
class StyleRestore {
public:
    StyleRestore() { kvx::StartStyleName = ProgramStartStyle(); }
    ~StyleRestore() { kvx::ApplyStyle(ProgramStartStyle()); }
    StyleRestore(const StyleRestore&) = delete;
    StyleRestore& operator=(const StyleRestore&) = delete;

    static const QString& ProgramStartStyle() {
        static const QString name = kvx::ActiveStyleName();
        return name;
    }
};

// Waits, while a modal dialog of type T runs its own event loop, for that dialog to be shown and
// then hands it to action, which must close it. seen() tells whether it ever came.
template <typename T>
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(T&)> action) : action_(std::move(action)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
            if (dialog == nullptr || !dialog->isVisible())
                return;
            timer_.stop();
            seen_ = true;
            action_(*dialog);
        });
        timer_.start(10);
    }
    bool seen() const { return seen_; }

private:
    std::function<void(T&)> action_;
    QTimer timer_;
    bool seen_ = false;
};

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
