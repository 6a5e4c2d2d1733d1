/*
 * Sizes and paints a check box whose text wraps, with the indicator in a first row as tall as the
 * larger of one text line and the indicator. The text fills the width to the indicator's right.
 * TextIndent and FirstRowHeight feed both the size hints and paintEvent, so the height a layout
 * reserves matches what is drawn.
 */
#include "ui/WrapCheckBox.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <algorithm>

namespace kvx {

namespace {

// The same flags are used for measuring and for drawing, so wrapped lines break at the same places
// in both.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap | Qt::TextShowMnemonic;
// Widest a wrapping box asks to be before a layout gives it its real width.
constexpr int kPreferredWidth = 320;

}  // namespace

int WrapCheckBox::TextIndent() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, this) +
           style()->pixelMetric(QStyle::PM_CheckBoxLabelSpacing, &option, this);
}

int WrapCheckBox::FirstRowHeight() const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return std::max(fontMetrics().height(),
                    style()->pixelMetric(QStyle::PM_IndicatorHeight, &option, this));
}

int WrapCheckBox::heightForWidth(int width) const {
    // Kept at 1 or more, so a very narrow width still measures the text one word per line rather
    // than using a non-positive rectangle.
    const int textWidth = std::max(1, width - TextIndent());
    const QRect text =
        fontMetrics().boundingRect(QRect(0, 0, textWidth, 1 << 16), kTextFlags, this->text());
    // Centres the first text line in the first row. For example, a 20-pixel row with 16-pixel
    // lines puts the text 2 pixels down.
    const int firstLineOffset = (FirstRowHeight() - fontMetrics().height()) / 2;
    return std::max(FirstRowHeight(), firstLineOffset + text.height()) + 2;
}

QSize WrapCheckBox::sizeHint() const {
    const int single = TextIndent() + fontMetrics().horizontalAdvance(text()) + 2;
    // Text that fits on one line asks for exactly that width. Longer text asks for 320 pixels and
    // the height it wraps to at that width.
    const int width = std::min(single, kPreferredWidth);
    return {width, heightForWidth(width)};
}

QSize WrapCheckBox::minimumSizeHint() const {
    // Room for about eight average characters beside the box, and one row in height.
    return {TextIndent() + fontMetrics().averageCharWidth() * 8, FirstRowHeight() + 2};
}

void WrapCheckBox::paintEvent(QPaintEvent* /*event*/) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);

    QStyleOptionButton box = option;
    box.text.clear();
    box.rect = QRect(0, 0, width(), FirstRowHeight());
    // The indicator is placed within the first-row rectangle, so it stays beside the first line
    // however tall the widget grows.
    box.rect = style()->subElementRect(QStyle::SE_CheckBoxIndicator, &box, this);
    // The focus frame is drawn around the text further down, so the indicator is painted without
    // its own focus state.
    box.state &= ~QStyle::State_HasFocus;
    painter.drawPrimitive(QStyle::PE_IndicatorCheckBox, box);

    const int indent = TextIndent();
    const int top = (FirstRowHeight() - fontMetrics().height()) / 2;
    const QRect textArea(indent, top, std::max(1, width() - indent), height() - top);
    style()->drawItemText(&painter, textArea, kTextFlags, option.palette, isEnabled(), text(),
                          QPalette::WindowText);

    if (option.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        // The frame fits the text as wrapped, one pixel wider on each side and one pixel lower.
        focus.rect = fontMetrics().boundingRect(textArea, kTextFlags, text()).adjusted(-1, 0, 1, 1);
        focus.backgroundColor = option.palette.color(QPalette::Window);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, focus);
    }
}

}  // namespace kvx
