// Where the parts of the orientation picture go in a picture of a given size: the unit's drawing
// (a 4:3 area at the top left), the car (its own 320 by 130 pixels at the bottom right) and the
// box with the position's number (top right, sized by the text "000").
#pragma once

#include <QRect>
#include <QSize>

namespace kvx {

// The picture box's size at the window's design scale.
inline constexpr QSize kOrientationPictureSize{573, 384};
inline constexpr int kOrientationPositions = 24;

struct TOrientationLayout {
    QRect unit;        // the position's drawing, stretched
    QRect car;         // the car, unscaled
    QRect numberBox;   // framed and filled
    QRect numberClip;  // the number box shrunk by one pixel: the text is clipped to it
};

// `digits` is the extent of "000" in the number font.
TOrientationLayout OrientationLayout(QSize picture, QSize digits);

// The top-left corner of a text of extent `text` centred in `clip` (halves truncated).
QPoint CentredTextOrigin(const QRect& clip, QSize text);

}  // namespace kvx
