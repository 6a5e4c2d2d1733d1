/*
 * Widens Qt's spin box checks so that a whole or decimal number outside the range stays
 * Intermediate while it is typed, and fixup then moves it to the nearer bound. TakeTypedNumber
 * sends the editor's 32-bit box to its own method and any other spin box to interpretText.
 */
#include "config/NumberBox.h"

#include <algorithm>
#include <cmath>

#include "config/TypedNumber.h"
#include "config/UInt32SpinBox.h"

namespace kvx {

// Qt's boxes call a number beyond their range invalid and refuse it; the editor's boxes keep
// it until it is taken (fixup then brings it into the range).
QValidator::State TNumberBox::validate(QString& input, int& pos) const {
    const QValidator::State state = QSpinBox::validate(input, pos);
    if (state == QValidator::Invalid && IsWholeNumberTyped(QStringView(input).trimmed()))
        return QValidator::Intermediate;
    return state;
}

void TNumberBox::fixup(QString& input) const {
    QSpinBox::fixup(input);
    // For example, 200 typed into a 0..100 box becomes 100. Clamping as qint64 keeps a number
    // beyond int's range from overflowing before the cast.
    if (const auto typed = TypedWholeNumber(QStringView(input).trimmed()))
        input = textFromValue(static_cast<int>(std::clamp<qint64>(*typed, minimum(), maximum())));
}

QValidator::State TDecimalBox::validate(QString& input, int& pos) const {
    const QValidator::State state = QDoubleSpinBox::validate(input, pos);
    if (state == QValidator::Invalid &&
        IsDecimalNumberTyped(QStringView(input).trimmed(), locale().decimalPoint().front(),
                             decimals()))
        return QValidator::Intermediate;
    return state;
}

void TDecimalBox::fixup(QString& input) const {
    QDoubleSpinBox::fixup(input);
    bool ok = false;
    const double typed = locale().toDouble(input.trimmed(), &ok);
    // A non-finite result is left as the base fixup made it instead of becoming a bound.
    if (ok && std::isfinite(typed))
        input = textFromValue(std::clamp(typed, minimum(), maximum()));
}

void TakeTypedNumber(QWidget* control) {
    if (auto* own = qobject_cast<TUInt32SpinBox*>(control))
        own->TakeTypedText();
    else if (auto* box = qobject_cast<QAbstractSpinBox*>(control))
        box->interpretText();
}

}  // namespace kvx
