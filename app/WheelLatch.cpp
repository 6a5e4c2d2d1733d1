/*
 * Remembers a window and a pointer position, and ends the hold once the pointer is reported
 * anywhere else. A null window never holds.
 */
#include "app/WheelLatch.h"

namespace kvx {

void TWheelLatch::Hold(const void* window, QPointF at) {
    window_ = window;
    at_ = at;
}

void TWheelLatch::PointerAt(const void* window, QPointF at) {
    if (!Holds(window, at))
        End();
}

bool TWheelLatch::Holds(const void* window, QPointF at) const {
    return window_ != nullptr && window == window_ && at == at_;
}

}  // namespace kvx
