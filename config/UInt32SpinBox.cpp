/*
 * Holds an unsigned 32-bit value within its range, while all comparisons and clamps are done in
 * qint64, so negative or oversized typed numbers neither wrap nor overflow. Typing moves the value
 * at once only for an in-range number. editingFinished and fixup take the text through Taken,
 * which clamps it or keeps the value, and setValue writes the result back as text.
 */
#include "config/UInt32SpinBox.h"

#include <QLineEdit>
#include <algorithm>
#include <optional>

#include "config/TypedNumber.h"

namespace kvx {

TUInt32SpinBox::TUInt32SpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText(QStringLiteral("0"));
    connect(this, &QAbstractSpinBox::editingFinished, this, &TUInt32SpinBox::TakeTypedText);
    // textEdited comes only from the user, so the setText in setValue does not re-enter here.
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        const std::optional<qint64> typed = TypedWholeNumber(text());
        if (typed && InRange(*typed) && *typed != FValue) {
            FValue = static_cast<quint32>(*typed);
            emit valueChanged(FValue);
        }
    });
}

void TUInt32SpinBox::setValue(qint64 value) {
    const auto clamped = static_cast<quint32>(
        std::clamp<qint64>(value, static_cast<qint64>(FMinimum), static_cast<qint64>(FMaximum)));
    const bool changed = clamped != FValue;
    FValue = clamped;
    lineEdit()->setText(QString::number(FValue));
    if (changed)
        emit valueChanged(FValue);
}

void TUInt32SpinBox::setRange(quint32 minimum, quint32 maximum) {
    FMinimum = minimum;
    // A maximum below the minimum collapses the range: setRange(10, 5) gives 10..10, and the
    // current value is clamped into it.
    FMaximum = std::max(minimum, maximum);
    setValue(FValue);
}

void TUInt32SpinBox::stepBy(int steps) {
    // In qint64, stepping down from 0 gives -1, which is clamped to the minimum rather than
    // wrapped to 4294967295.
    setValue(static_cast<qint64>(FValue) + steps);
    selectAll();
}

QAbstractSpinBox::StepEnabled TUInt32SpinBox::stepEnabled() const {
    StepEnabled enabled = StepNone;
    if (FValue > FMinimum)
        enabled |= StepDownEnabled;
    if (FValue < FMaximum)
        enabled |= StepUpEnabled;
    return enabled;
}

// A number outside the range stays as typed (Intermediate) until it is taken.
QValidator::State TUInt32SpinBox::validate(QString& input, int& /*pos*/) const {
    if (!IsWholeNumberTyped(input))
        return QValidator::Invalid;
    const std::optional<qint64> typed = TypedWholeNumber(input);
    // A leading digit is required, so "+5" is only Intermediate; empty text never reaches front(),
    // since it gives no number.
    return typed && InRange(*typed) && input.front().isDigit() ? QValidator::Acceptable
                                                               : QValidator::Intermediate;
}

void TUInt32SpinBox::fixup(QString& input) const {
    input = QString::number(Taken(input));
}

void TUInt32SpinBox::TakeTypedText() {
    setValue(Taken(text()));
}

qint64 TUInt32SpinBox::Taken(const QString& typed) const {
    const std::optional<qint64> number = TypedWholeNumber(typed);
    if (!number)
        return FValue;
    return std::clamp<qint64>(*number, FMinimum, FMaximum);
}

bool TUInt32SpinBox::InRange(qint64 value) const {
    return value >= FMinimum && value <= FMaximum;
}

QSize TUInt32SpinBox::sizeHint() const {
    // Wide enough for the largest value, like a QSpinBox sized for its maximum.
    const QSize base = QAbstractSpinBox::sizeHint();
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("4294967295 "));
    return {std::max(base.width(), digits + 30), base.height()};
}

}  // namespace kvx
