// A number box like QSpinBox (same frame, arrows, keys and wheel) for the whole unsigned 32-bit
// range, which QSpinBox's int cannot hold.
#pragma once

#include <QAbstractSpinBox>
#include <QtGlobal>

namespace kvx {

class TUInt32SpinBox : public QAbstractSpinBox {
    Q_OBJECT
public:
    explicit TUInt32SpinBox(QWidget* parent = nullptr);

    quint32 value() const { return FValue; }
    // A value outside the range becomes the nearer bound.
    void setValue(qint64 value);
    void setRange(quint32 minimum, quint32 maximum);
    quint32 minimum() const { return FMinimum; }
    quint32 maximum() const { return FMaximum; }

    // Takes the typed text as the value: a number above the range becomes the maximum, below
    // it the minimum; a text that is no number leaves the value. The box then shows the value.
    // Runs when the user leaves the box or presses Enter.
    void TakeTypedText();

    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    QSize sizeHint() const override;

signals:
    void valueChanged(quint32 value);

protected:
    StepEnabled stepEnabled() const override;

private:
    // The value that the text `typed` gives by the rule of TakeTypedText.
    qint64 Taken(const QString& typed) const;
    bool InRange(qint64 value) const;

    quint32 FValue = 0;
    quint32 FMinimum = 0;
    quint32 FMaximum = 4294967295U;
};

}  // namespace kvx
