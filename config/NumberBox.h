// The editor's number boxes. A typed number outside a box's range becomes the nearer bound, both
// when the user leaves the box and when the editor takes its value while the box still has the
// focus; a text that is no number (an emptied box) gives the value the box held back.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace kvx {

class TNumberBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    void fixup(QString& input) const override;
};

// The impact threshold's box, with decimals.
class TDecimalBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    void fixup(QString& input) const override;
};

// Takes the text typed into a number box (any of the editor's kinds) as its value, by the rule
// above, and shows the value taken. Other widgets are left alone.
void TakeTypedNumber(QWidget* control);

}  // namespace kvx
