/*
 * Paints a group box from a cached pixmap of its frame. FrameFits compares the style option and
 * style the pixmap was drawn for with the current ones. paintEvent redraws the pixmap only on a
 * mismatch, then draws the title over it when the repainted region reaches the title's rectangle.
 */
#include "ui/GroupBox.h"

#include <QPaintEvent>
#include <QPainter>
#include <QStyle>

namespace kvx {

bool GroupBox::FrameFits(const QStyleOptionGroupBox& option) const {
    const QStyleOptionGroupBox& drawn = FDrawnFor;
    // Palettes are compared by cache key, which changes whenever a palette is modified; the device
    // pixel ratio check redraws the frame after a move to a screen of another scale.
    return !FFrame.isNull() && FDrawnStyle == style() &&
           FFrame.devicePixelRatio() == devicePixelRatioF() && drawn.rect == option.rect &&
           drawn.state == option.state && drawn.direction == option.direction &&
           drawn.palette.cacheKey() == option.palette.cacheKey() &&
           drawn.fontMetrics == option.fontMetrics && drawn.text == option.text &&
           drawn.textAlignment == option.textAlignment && drawn.textColor == option.textColor &&
           drawn.features == option.features && drawn.lineWidth == option.lineWidth &&
           drawn.midLineWidth == option.midLineWidth && drawn.subControls == option.subControls &&
           drawn.activeSubControls == option.activeSubControls;
}

void GroupBox::paintEvent(QPaintEvent* event) {
    QStyleOptionGroupBox option;
    initStyleOption(&option);
    if (option.subControls & QStyle::SC_GroupBoxCheckBox) {
        QGroupBox::paintEvent(event);
        return;
    }
    if (!FrameFits(option)) {
        const qreal ratio = devicePixelRatioF();
        // Sized in device pixels and tagged with the ratio, so the pixmap draws at widget size and
        // stays sharp.
        FFrame = QPixmap(size() * ratio);
        FFrame.setDevicePixelRatio(ratio);
        FFrame.fill(Qt::transparent);
        QStyleOptionGroupBox frame = option;
        frame.subControls = QStyle::SC_GroupBoxFrame;
        QPainter painter(&FFrame);
        style()->drawComplexControl(QStyle::CC_GroupBox, &frame, &painter, this);
        FDrawnFor = option;
        FDrawnStyle = style();
        FTitle =
            style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, this);
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, FFrame);
    if (!option.text.isEmpty() && event->region().intersects(FTitle)) {
        option.subControls = QStyle::SC_GroupBoxLabel;
        style()->drawComplexControl(QStyle::CC_GroupBox, &option, &painter, this);
    }
}

}  // namespace kvx
