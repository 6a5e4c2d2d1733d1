// The rules by which a number enters and leaves a field of the record: the file rules of the
// parameter table, shared by the configuration file reader and writer and by the unit's
// configuration read and write.
#pragma once

#include <QtGlobal>

#include "config/ConfigData.h"
#include "config/ParamTable.h"

namespace kvx {

// Stores a whole number into the number field of `row` by its file rule: clamped, made a flag,
// normalised or cut, as the rule says. The number is tested whole, before it is cut to the
// field's width (65536 clamps to 65535, 256 is the flag 1).
void StoreByFileRule(const TParamRow& row, TConfigData& config, qint64 whole);

// The value of the number field of `row` as files and the unit's write carry it.
quint32 WrittenNumber(const TParamRow& row, const TConfigData& config);

}  // namespace kvx
