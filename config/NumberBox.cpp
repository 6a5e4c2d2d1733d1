#include "config/NumberBox.h"

#include <algorithm>
#include <cmath>

#include "config/UInt32SpinBox.h"

namespace kvx {

void TNumberBox::fixup(QString& input) const {
    QSpinBox::fixup(input);
    bool ok = false;
    const qlonglong typed = locale().toLongLong(input.trimmed(), &ok);
    if (ok)
        input = textFromValue(static_cast<int>(std::clamp<qlonglong>(typed, minimum(), maximum())));
}

void TDecimalBox::fixup(QString& input) const {
    QDoubleSpinBox::fixup(input);
    bool ok = false;
    const double typed = locale().toDouble(input.trimmed(), &ok);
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
