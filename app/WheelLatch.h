// A turn of the wheel that scrolled a page holds the turns that follow while the pointer stands
// still: the page carries its controls under the pointer, and a control the page brought there
// was not pointed at, so the next turns scroll the same page on rather than turn that control.
// The pointer's own move, or a press of its button, ends the hold.
#pragma once

#include <QPointF>

namespace kvx {

class TWheelLatch {
public:
    // A turn with the pointer at `at` (on the screen) over `window` scrolled a page.
    void Hold(const void* window, QPointF at);
    // The pointer is reported at `at` over `window`: a move there ends the hold, a report of the
    // place it holds at (the system's own, as the page moves under it) does not.
    void PointerAt(const void* window, QPointF at);
    void End() { window_ = nullptr; }
    // Whether a turn with the pointer at `at` over `window` is held.
    bool Holds(const void* window, QPointF at) const;

private:
    const void* window_ = nullptr;  // none: nothing held
    QPointF at_;
};

}  // namespace kvx
