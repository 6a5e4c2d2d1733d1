#pragma once

#include <QApplication>
#include <QTimer>
#include <functional>

namespace kvxtest {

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

}  // namespace kvxtest
