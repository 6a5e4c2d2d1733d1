#pragma once

#include <QCheckBox>

namespace kvx {

// A check box whose text wraps onto further lines when it does not fit its width, with the box
// beside the first line. The whole area, text included, toggles it.
class WrapCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

private:
    // Width of the box plus the gap before the text.
    int TextIndent() const;
    // Height of the row that holds the box and the first line of text.
    int FirstRowHeight() const;
};

}  // namespace kvx
