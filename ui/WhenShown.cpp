/*
 * Attaches an event filter, created as a child of the widget, that runs a callback on each of that
 * widget's Show events. Because the filter is the widget's child, it is destroyed along with the
 * widget, and the callback goes with it.
 */
#include "ui/WhenShown.h"

#include <QEvent>
#include <QLabel>
#include <QWidget>

namespace kvx {

namespace {

class ShowHook : public QObject {
public:
    ShowHook(QWidget& widget, std::function<void()> action)
        : QObject(&widget), FAction(std::move(action)) {
        widget.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only the widget's own Show event counts. Returning false lets every event go on to the
        // widget unchanged.
        if (event->type() == QEvent::Show && watched == parent())
            FAction();
        return false;
    }

private:
    std::function<void()> FAction;
};

}  // namespace

void WhenShown(QWidget& widget, std::function<void()> action) {
    new ShowHook(widget, std::move(action));  // owned by the widget
}

void SetPixmapWhenShown(QLabel& label, const QIcon& icon, QSize size) {
    WhenShown(label, [&label, icon, size] {
        // The null check means the pixmap is built only once; later shows find it already set and
        // do nothing.
        if (label.pixmap().isNull())
            label.setPixmap(icon.pixmap(size));
    });
}

}  // namespace kvx
