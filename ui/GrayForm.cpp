/*
 * Implements the dimming overlay. The constructor covers the window and starts the fade-in timer.
 * Each 25 ms tick steps bAlpha and repaints. Kill swaps to the fade-out timer, which deletes the
 * overlay once the level reaches 0. The event filter on the window keeps the overlay's size and
 * its place on top, and paintEvent blends black with the frame lines from GrayFrameLines.
 */
#include "ui/GrayForm.h"

#include <QChildEvent>
#include <QPainter>
#include <QRegion>
#include <QTimerEvent>
#include <algorithm>

namespace kvx {

std::array<QRect, 4> GrayFrameLines(QSize client, int level) {
    const int width = client.width();
    const int height = client.height();
    // Clamped so that a client area under 4 pixels gives zero-length lines, not negative ones.
    const int w = std::max(0, width - 4);
    const int h = std::max(0, height - 4);
    // For a 204x104 client at level 70: w = 200, lw = 100, x0 = (200 - 100 + 1) / 2 + 2 = 52, so
    // the top line runs from x 52 to 151; at level 140 lw = 200 and x0 = 2, the full inner width.
    const int lw = w * level / TGrayForm::kFullLevel;
    const int lh = h * level / TGrayForm::kFullLevel;
    const int x0 = (w - lw + 1) / 2 + 2;
    const int y0 = (h - lh + 1) / 2 + 2;
    return {QRect(x0, 2, lw, 1), QRect(x0, height - 3, lw, 1), QRect(2, y0, 1, lh),
            QRect(width - 3, y0, 1, lh)};
}

}  // namespace kvx

TGrayForm* TGrayForm::CreateNew(QWidget* owner) {
    if (!owner)
        return nullptr;
    return new TGrayForm(owner->window());
}

void TGrayForm::Kill(TGrayForm* form) {
    if (!form)
        return;
    // Without this, both timers would step bAlpha in opposite directions and the fade-out could
    // stall.
    form->fadeIn_.stop();
    form->fadeOut_.start(kTimerPeriodMs, form);
}

TGrayForm::TGrayForm(QWidget* window) : QWidget(window) {
    setObjectName(QStringLiteral("GrayForm"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(window->rect());
    window->installEventFilter(this);
    raise();
    show();
    bAlpha = 0;
    fadeIn_.start(kTimerPeriodMs, this);
}

void TGrayForm::WMTimer(int id) {
    switch (id) {
        case kFadeInTimer:
            // Steps of 5 from 0 reach 140 after 28 ticks (700 ms); the tick after that stops the
            // timer.
            if (bAlpha < kFullLevel) {
                bAlpha = static_cast<quint8>(bAlpha + 5);
                SetAlpha(bAlpha + 10);
            } else {
                fadeIn_.stop();
            }
            break;
        case kFadeOutTimer:
            // Clamped because bAlpha is an unsigned byte; from 140, the fade-out takes 14 ticks.
            bAlpha = bAlpha < 10 ? 0 : static_cast<quint8>(bAlpha - 10);
            SetAlpha(bAlpha + 10);
            if (bAlpha == 0) {
                fadeOut_.stop();
                deleteLater();
            }
            break;
        default:
            break;
    }
}

void TGrayForm::SetAlpha(int alpha) {
    alpha_ = alpha;
    update();
}

void TGrayForm::timerEvent(QTimerEvent* event) {
    if (event->timerId() == fadeIn_.timerId())
        WMTimer(kFadeInTimer);
    else if (event->timerId() == fadeOut_.timerId())
        WMTimer(kFadeOutTimer);
    else
        killTimer(event->timerId());
}

bool TGrayForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) {
            // Follows the window's resizes so the overlay keeps covering the whole client area.
            setGeometry(parentWidget()->rect());
        } else if (event->type() == QEvent::ChildAdded) {
            // A control added to the window later must not cover the overlay. A newer overlay
            // raises itself once it is built, so the order of overlays stays the order made.
            QObject* child = static_cast<QChildEvent*>(event)->child();
            if (child->isWidgetType())
                raise();
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TGrayForm::paintEvent(QPaintEvent*) {
    if (alpha_ <= 0)
        return;
    // The whole overlay, frame included, is blended over the window as one layer, so the frame
    // lines are cut out of the black rather than drawn over it.
    const auto lines = kvx::GrayFrameLines(size(), bAlpha);
    QRegion black(rect());
    for (const QRect& line : lines)
        black -= line;
    QPainter painter(this);
    painter.setOpacity(alpha_ / 255.0);
    painter.setClipRegion(black);
    painter.fillRect(rect(), Qt::black);
    painter.setClipping(false);
    for (const QRect& line : lines) {
        if (!line.isEmpty())
            painter.fillRect(line, Qt::white);
    }
}
