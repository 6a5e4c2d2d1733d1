#pragma once

class QImage;

namespace kvx {

// Complements the colour channels of every pixel in place; the fourth byte of a 32-bit pixel
// (alpha or padding) stays. Images of other depths are left alone.
void InvertBitmap(QImage& bitmap);

}  // namespace kvx
