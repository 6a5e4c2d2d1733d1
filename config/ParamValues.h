#pragma once

#include <QString>

namespace kvx {

// The value of a parameter answer line ("Name: LOG; Value: 3"): its field "Value" converted
// strictly. False when the field is missing or does not convert.
bool GetValueU8(const QString& line, quint8& value);

}  // namespace kvx
