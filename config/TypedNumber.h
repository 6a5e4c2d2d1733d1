// The text a person types into a number box, read as a number whatever the box's range: a
// number outside the range stays as typed until the box's value is taken, and then becomes the
// nearer bound. Text that is no number is refused as it is typed.
#pragma once

#include <QChar>
#include <QStringView>
#include <QtGlobal>
#include <optional>

namespace kvx {

// Whether `text` is a whole number being typed: an optional sign, then decimal digits, of
// which there may be none yet.
bool IsWholeNumberTyped(QStringView text);

// The whole number `text` holds: an optional sign and at least one decimal digit. A number
// beyond the 64-bit range is taken as the 64-bit bound on its side, which lies beyond every
// box's range as well. None for any other text.
std::optional<qint64> TypedWholeNumber(QStringView text);

// Whether `text` is a decimal number being typed: an optional sign, digits, and at most
// `decimals` digits after the decimal point `point`; any part may be still to come.
bool IsDecimalNumberTyped(QStringView text, QChar point, int decimals);

}  // namespace kvx
