/*
 * Places the picture's parts from its size alone. For 573 by 384, the unit spans 457 by 344 from
 * (1, 1), because 4 times 344 divided by 3 gives a right edge of 458. The car spans 320 by 130
 * from (242, 249).
 */
#include "config/OrientationLayout.h"

namespace kvx {

namespace {

// A rectangle from its edges, right and bottom exclusive.
QRect Edges(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

}  // namespace

TOrientationLayout OrientationLayout(QSize picture, QSize digits) {
    const int w = picture.width();
    const int h = picture.height();
    TOrientationLayout layout;
    layout.unit = Edges(1, 1, 4 * (h - 40) / 3, h - 39);
    layout.car = Edges(w - 331, h - 135, w - 11, h - 5);
    layout.numberBox = Edges(w - digits.width() - 10, 0, w, digits.height() + 10);
    layout.numberClip = layout.numberBox.adjusted(1, 1, -1, -1);
    return layout;
}

QPoint CentredTextOrigin(const QRect& clip, QSize text) {
    return {clip.left() + (clip.width() - text.width()) / 2,
            clip.top() + (clip.height() - text.height()) / 2};
}

}  // namespace kvx
