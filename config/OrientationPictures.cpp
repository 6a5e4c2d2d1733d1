/*
 * Builds the orientation picture in layers. Layer supplies the white framed ground with the
 * position's JPEG drawing, inverted for the dark look, and keeps recent layers in a list ordered
 * by use. Make copies a layer, draws the PNG car (loaded once), then draws the framed number box,
 * and records what it made so that IsLast can recognise a repeat. A resource that fails to load
 * throws std::runtime_error out of Layer, Car and therefore Make.
 */
#include "config/OrientationPictures.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <stdexcept>

#include "config/InvertBitmap.h"
#include "config/JpegImage.h"
#include "config/OrientationLayout.h"

namespace kvx {

namespace {

// The frame colour: blue 240, green 148, red 64.
const QColor kFrameColour(64, 148, 240);

// Layers kept: about 0.9 MB each at the design size.
constexpr std::size_t kLayersKept = 8;

QString DrawingPath(int position) {
    return QStringLiteral(":/orientation/ORIENT_%1.jpg").arg(position);
}

[[noreturn]] void Missing(const QString& path) {
    throw std::runtime_error("missing picture " + path.toStdString());
}

// The jpeg flag selects the editor's own decoder, and any other file decodes as PNG. A file that
// cannot be opened counts as missing, and a null image counts as undecodable.
QImage LoadPicture(const QString& path, bool jpeg) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        Missing(path);
    const QByteArray data = file.readAll();
    QImage image = jpeg ? DecodeJpeg(data) : QImage::fromData(data, "PNG");
    if (image.isNull())
        throw std::runtime_error("picture does not decode: " + path.toStdString());
    return image;
}

void DrawFrame(QPainter& painter, QSize size) {
    painter.setPen(QPen(kFrameColour, 1));
    painter.setBrush(Qt::NoBrush);
    // The rectangle ends at size minus one because a one-pixel pen on drawRect also covers the
    // right and bottom edge pixels, so the frame stays inside the image.
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
}

}  // namespace

void OrientationPictures::CheckPresent(int position) {
    if (const QString path = DrawingPath(position); !QFile::exists(path))
        Missing(path);
}

bool OrientationPictures::IsLast(int position, const TLook& look) const {
    return FLast && FLast->position == position && FLast->look == look;
}

const QImage& OrientationPictures::Layer(int position, QSize size, bool inverted) {
    const auto find = [&](bool inv) {
        return std::find_if(FLayers.begin(), FLayers.end(), [&](const TLayer& layer) {
            return layer.position == position && layer.inverted == inv &&
                   layer.image.size() == size;
        });
    };
    // A hit is spliced to the front, which keeps the list in order of use without invalidating the
    // reference returned.
    if (const auto found = find(inverted); found != FLayers.end()) {
        FLayers.splice(FLayers.begin(), FLayers, found);
        return FLayers.front().image;
    }
    QImage image;
    // The inverted form comes from the plain one when that is at hand.
    if (const auto plain = inverted ? find(false) : FLayers.end(); plain != FLayers.end()) {
        image = plain->image.copy();
    } else {
        const QImage unit = LoadPicture(DrawingPath(position), true);
        image = QImage(size, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        DrawFrame(painter, size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the unit's rectangle is used here, so the digits' extent can be left empty.
        painter.drawImage(OrientationLayout(size, {}).unit, unit);
    }
    if (inverted) {
        // The inversion turns the frame too; it is drawn again in its own colour.
        InvertBitmap(image);
        QPainter painter(&image);
        DrawFrame(painter, size);
    }
    // With eight layers kept, a ninth new one first drops the least recently used layer from the
    // back.
    if (FLayers.size() >= kLayersKept)
        FLayers.pop_back();
    FLayers.push_front({position, inverted, image});
    return FLayers.front().image;
}

const QImage& OrientationPictures::Car() {
    if (FCar.isNull())
        FCar = LoadPicture(QStringLiteral(":/orientation/ORIENT_CAR.png"), false);
    return FCar;
}

QImage OrientationPictures::Make(int position, const TLook& look) {
    const QImage& car = Car();
    // The cached layer is copied because the painting below must not reach the kept layer.
    QImage picture = Layer(position, look.size, look.inverted).copy();

    const QFontMetrics metrics(look.numberFont);
    const TOrientationLayout where = OrientationLayout(
        look.size, {metrics.horizontalAdvance(QStringLiteral("000")), metrics.height()});
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(where.car, car);

    painter.setPen(QPen(kFrameColour, 1));
    painter.setBrush(look.numberGround);
    // Shrinking the box by one pixel on the right and bottom keeps the pen's outline inside
    // numberBox, as DrawFrame does for the whole image.
    painter.drawRect(where.numberBox.adjusted(0, 0, -1, -1));
    painter.setFont(look.numberFont);
    painter.setPen(look.numberText);
    const QString number = QString::number(position);
    const QPoint origin =
        CentredTextOrigin(where.numberClip, {metrics.horizontalAdvance(number), metrics.height()});
    painter.setClipRect(where.numberClip);
    // drawText takes a baseline point, so the ascent is added to the centred top.
    painter.drawText(QPoint(origin.x(), origin.y() + metrics.ascent()), number);
    painter.end();

    // FLast is recorded only after drawing succeeds, so a throw leaves IsLast answering for the
    // previous picture.
    FLast = TMade{position, look};
    return picture;
}

}  // namespace kvx
