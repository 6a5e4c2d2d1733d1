/*
 * Draws fixed-width panels side by side across a status bar. It reports mouse moves and resizes so
 * that the owner can map positions to panels.
 */
#include "app/StatusPanels.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace kvx {

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    // Mouse tracking makes move events arrive with no button held, which mouseMoved relies on.
    setMouseTracking(true);
}

void PanelStatusBar::setPanels(std::vector<Panel> panels) {
    panels_ = std::move(panels);
    update();
}

QString PanelStatusBar::panelText(int index) const {
    return valid(index) ? panels_[static_cast<size_t>(index)].text : QString();
}

void PanelStatusBar::setPanelText(int index, const QString& text) {
    if (!valid(index) || panels_[static_cast<size_t>(index)].text == text)
        return;
    panels_[static_cast<size_t>(index)].text = text;
    // An unchanged text costs no repaint; a changed one repaints only its own panel.
    update(panelRect(index));
}

int PanelStatusBar::panelWidth(int index) const {
    return valid(index) ? panels_[static_cast<size_t>(index)].width : 0;
}

void PanelStatusBar::setPanelWidth(int index, int width) {
    if (!valid(index))
        return;
    // Negative widths become 0. The whole bar repaints because every later panel shifts.
    panels_[static_cast<size_t>(index)].width = std::max(0, width);
    update();
}

QRect PanelStatusBar::panelRect(int index) const {
    if (!valid(index))
        return {};
    int left = 0;
    // The left edge is the sum of the earlier widths, so widths 100 and 50 put panel 2 at 150.
    for (int i = 0; i < index; ++i)
        left += panels_[static_cast<size_t>(i)].width;
    return {left, 0, panels_[static_cast<size_t>(index)].width, height()};
}

void PanelStatusBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOption option;
    option.initFrom(this);
    style()->drawPrimitive(QStyle::PE_PanelStatusBar, &option, &painter, this);

    const QColor separator = palette().color(QPalette::Mid);
    for (int i = 0; i < panelCount(); ++i) {
        const Panel& panel = panels_[static_cast<size_t>(i)];
        // A zero-width panel draws nothing, not even its separator.
        if (panel.width <= 0)
            continue;
        const QRect rect = panelRect(i);
        painter.save();
        painter.setClipRect(rect);
        painter.setFont(font());
        // An owner-drawn panel with no drawPanel set shows its text instead.
        if (panel.ownerDrawn && drawPanel) {
            drawPanel(painter, i, rect);
        } else if (!panel.text.isEmpty()) {
            // Text is inset 3 pixels on each side and cut with an ellipsis to fit.
            const QRect textRect = rect.adjusted(3, 0, -3, 0);
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(
                textRect, static_cast<int>(panel.alignment),
                fontMetrics().elidedText(panel.text, Qt::ElideRight, textRect.width()));
        }
        // Restoring here keeps the clip, pen and font set for this panel from carrying into the
        // next.
        painter.restore();
        // Every panel but the last ends with a line inset 3 pixels from the top and bottom.
        if (i + 1 < panelCount()) {
            painter.setPen(separator);
            painter.drawLine(rect.right(), rect.top() + 3, rect.right(), rect.bottom() - 3);
        }
    }
}

void PanelStatusBar::mouseMoveEvent(QMouseEvent* event) {
    Q_EMIT mouseMoved(event->position().toPoint());
    QStatusBar::mouseMoveEvent(event);
}

void PanelStatusBar::resizeEvent(QResizeEvent* event) {
    QStatusBar::resizeEvent(event);
    Q_EMIT resized();
}

QSize PanelStatusBar::sizeHint() const {
    // The height is one line of the bar's font plus 10 pixels; the minimum lets the width shrink
    // to 0.
    return {QStatusBar::sizeHint().width(), fontMetrics().height() + 10};
}

QSize PanelStatusBar::minimumSizeHint() const {
    return {0, fontMetrics().height() + 10};
}

}  // namespace kvx
