/*
 * Complements the first three bytes of each pixel of a 24- or 32-bit image in place, line by line;
 * bytes past each line's pixels stay untouched.
 */
#include "config/InvertBitmap.h"

#include <QImage>

namespace kvx {

void InvertBitmap(QImage& bitmap) {
    const int bytesPerPixel = bitmap.depth() / 8;
    if (bytesPerPixel != 3 && bytesPerPixel != 4)
        return;
    for (int y = 0; y < bitmap.height(); ++y) {
        uchar* pixel = bitmap.scanLine(y);
        for (int x = 0; x < bitmap.width(); ++x, pixel += bytesPerPixel) {
            pixel[0] = static_cast<uchar>(~pixel[0]);
            pixel[1] = static_cast<uchar>(~pixel[1]);
            pixel[2] = static_cast<uchar>(~pixel[2]);
        }
    }
}

}  // namespace kvx
