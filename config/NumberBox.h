// The editor's number boxes. A number typed or pasted into a box is taken as typed, also when it
// lies outside the box's range (Qt's own boxes drop the key that would cross the maximum, which
// turns 200 into 20); it becomes the nearer bound when the box's value is taken: when the user
// leaves the box or presses Enter, and when the editor takes its value while the box still has
// the focus. A text that is no number is refused as it is typed; one left half-typed (an
// emptied box, a lone sign) gives the value the box held back.
#pragma once

#include <QDoubleSpinBox>
#include <QSpinBox>

namespace kvx {

class TNumberBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// The impact threshold's box, with decimals.
class TDecimalBox : public QDoubleSpinBox {
public:
    using QDoubleSpinBox::QDoubleSpinBox;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
};

// Takes the text typed into a number box (any of the editor's kinds) as its value, by the rule
// above, and shows the value taken. Other widgets are left alone.
void TakeTypedNumber(QWidget* control);

}  // namespace kvx
