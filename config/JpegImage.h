// JPEG pictures decoded with libjpeg.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kvx {

// The picture as a 32-bit image; a null image when the data is not a JPEG picture that decodes.
QImage DecodeJpeg(const QByteArray& data);

}  // namespace kvx
