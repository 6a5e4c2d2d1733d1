/*
 * Draws a fixed 16-pixel round LED. setLook stores a new look, sets its hint as the tool tip and
 * schedules a repaint. paintEvent fills the circle with a radial gradient in green or red, turned
 * grey when the look asks for it.
 */
#include "services/LedImage.h"

#include <QPainter>
#include <QRadialGradient>

namespace kvx {
namespace {

constexpr int kSize = 16;

QColor Grey(const QColor& colour) {
    const int g = qGray(colour.rgb());
    return QColor(g, g, g);
}

}  // namespace

TLedImage::TLedImage(QWidget* parent) : QWidget(parent) {
    setFixedSize(kSize, kSize);
}

void TLedImage::setLook(const TLedLook& look) {
    // An unchanged look skips both the tool tip and the repaint.
    if (look == look_)
        return;
    look_ = look;
    setToolTip(look.hint);
    update();
}

QSize TLedImage::sizeHint() const {
    return {kSize, kSize};
}

void TLedImage::paintEvent(QPaintEvent*) {
    // Any index other than kGreen is drawn red.
    const bool green = look_.index == TLedLook::kGreen;
    QColor light = green ? QColor(120, 255, 120) : QColor(255, 120, 110);
    QColor body = green ? QColor(20, 170, 40) : QColor(200, 30, 20);
    if (look_.grey) {
        light = Grey(light);
        body = Grey(body);
    }
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The 1.5-pixel inset keeps the 1.2-pixel outline inside the widget.
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    // The gradient's centre is moved up and left by a fifth of the circle's size, so the light
    // colour sits off-centre.
    QRadialGradient glow(r.center() - QPointF(r.width() / 5, r.height() / 5), r.width() / 1.4);
    glow.setColorAt(0, light);
    glow.setColorAt(1, body);
    p.setBrush(glow);
    p.setPen(QPen(Qt::black, 1.2));
    p.drawEllipse(r);
}

}  // namespace kvx
