#include "config/ParamValues.h"

#include "link/AnswerFields.h"

namespace kvx {

bool GetValueU8(const QString& line, quint8& value) {
    QString text;
    return GetTagValue(line, QStringLiteral("Value"), text) && TryStrToByte(text, value);
}

}  // namespace kvx
