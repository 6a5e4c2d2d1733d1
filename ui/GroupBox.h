#pragma once

#include <QGroupBox>
#include <QPixmap>
#include <QRect>
#include <QStyleOptionGroupBox>

namespace kvx {

// A group box that keeps its drawn frame. A control inside it that is enabled, disabled or given
// a new text repaints the part of the box under it, and for each such repaint the style measured
// and laid out the title again and looked its frame picture up again, whether or not the repaint
// reached them: the interface lock, which enables and disables the device controls of the shown
// page at every operation, repainted every group holding one. The frame is drawn again when
// anything it is drawn from changes (size, state, title, palette, font, style); the title is
// drawn as the style draws it, and only when a repaint reaches it. A checkable box is drawn as
// QGroupBox draws it.
class GroupBox : public QGroupBox {
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool FrameFits(const QStyleOptionGroupBox& option) const;

    QPixmap FFrame;
    QStyleOptionGroupBox FDrawnFor;  // what FFrame was drawn for
    const QStyle* FDrawnStyle = nullptr;
    QRect FTitle;  // where the style puts the title
};

}  // namespace kvx
