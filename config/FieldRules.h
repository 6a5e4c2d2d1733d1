// A field's rule applied to a number on its way into or out of the record, as the parameter
// table gives it: clamps, flags, the GNSS rate, bit cuts. The file reader and writer and the
// device read and write all store and take numbers through these.
#pragma once

#include <QtGlobal>

#include "config/ConfigData.h"
#include "config/ParamTable.h"

namespace kvx {

// Stores a number that a configuration file gives for the field by the field's file rule.
// `number` is the whole number read (0..4294967295, or a signed 32-bit number for a signed
// rule): it is clamped or tested whole before it is cut to the field's width, so 65536 in a
// 0..65535 field gives 65535 and 256 for a flag gives 1. Text fields are left alone.
void StoreFileNumber(const TParamRow& row, TConfigData& config, qint64 number);

// The number that a configuration file (and the device write) carries for the field.
qint64 WrittenNumber(const TParamRow& row, const TConfigData& config);

// Stores a number that the unit reported for the field (already converted strictly in the
// row's form, so it fits the form's width) by the row's read rule.
void StoreReadNumber(const TParamRow& row, TConfigData& config, qint64 number);

}  // namespace kvx
