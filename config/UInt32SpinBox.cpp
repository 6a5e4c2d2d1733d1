#include "config/UInt32SpinBox.h"

#include <QLineEdit>
#include <algorithm>

namespace kvx {

TUInt32SpinBox::TUInt32SpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    lineEdit()->setText(QStringLiteral("0"));
    connect(this, &QAbstractSpinBox::editingFinished, this, &TUInt32SpinBox::TakeTypedText);
    connect(lineEdit(), &QLineEdit::textEdited, this, [this] {
        bool ok = false;
        const qulonglong typed = text().toULongLong(&ok);
        if (ok && typed >= FMinimum && typed <= FMaximum && typed != FValue) {
            FValue = static_cast<quint32>(typed);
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
    FMaximum = std::max(minimum, maximum);
    setValue(FValue);
}

void TUInt32SpinBox::stepBy(int steps) {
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

QValidator::State TUInt32SpinBox::validate(QString& input, int& /*pos*/) const {
    if (input.isEmpty())
        return QValidator::Intermediate;
    for (const QChar c : input) {
        if (!c.isDigit() || c.unicode() > 127)
            return QValidator::Invalid;
    }
    bool ok = false;
    const qulonglong value = input.toULongLong(&ok);
    if (!ok || value > FMaximum)
        return QValidator::Invalid;
    return value >= FMinimum ? QValidator::Acceptable : QValidator::Intermediate;
}

void TUInt32SpinBox::fixup(QString& input) const {
    input = QString::number(FValue);
}

void TUInt32SpinBox::TakeTypedText() {
    bool ok = false;
    const qulonglong typed = text().toULongLong(&ok);
    setValue(ok ? static_cast<qint64>(std::min<qulonglong>(typed, FMaximum)) : FValue);
}

QSize TUInt32SpinBox::sizeHint() const {
    // Wide enough for the largest value, like a QSpinBox sized for its maximum.
    const QSize base = QAbstractSpinBox::sizeHint();
    const int digits = fontMetrics().horizontalAdvance(QStringLiteral("4294967295 "));
    return {std::max(base.width(), digits + 30), base.height()};
}

}  // namespace kvx
