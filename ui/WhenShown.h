// Work that only a shown widget needs, put off until the widget is first shown.
#pragma once

#include <QIcon>
#include <QSize>
#include <functional>

class QLabel;
class QWidget;

namespace kvx {

// Runs `action` each time `widget` is shown: by itself, with its page or with its window. It runs
// once the widget is visible and before it is painted, so that what it sets is what the paint
// shows. The hook goes with the widget.
void WhenShown(QWidget& widget, std::function<void()> action);

// The label shows the icon at `size` from the first time it is shown: a label that is never shown
// never draws the picture.
void SetPixmapWhenShown(QLabel& label, const QIcon& icon, QSize size);

}  // namespace kvx
