#include "config/FieldRules.h"

#include <algorithm>

#include "config/ConfigValues.h"

namespace kvx {

namespace {

qint64 Clamp(const TParamRow& row, qint64 number) {
    return std::clamp(number, row.min, row.max);
}

}  // namespace

void StoreFileNumber(const TParamRow& row, TConfigData& config, qint64 number) {
    switch (row.fileRule) {
        case TFileRule::Range:
        case TFileRule::SignedRange:
        case TFileRule::ReadRange:
            SetNumber(row, config, Clamp(row, number));
            return;
        case TFileRule::Flag:
            SetNumber(row, config, number != 0 ? 1 : 0);
            return;
        case TFileRule::GnssRate:
            SetNumber(row, config, number == 2 || number == 5 || number == 10 ? number : 1);
            return;
        case TFileRule::LowBits:
            SetNumber(row, config, number);  // cut to the field's width
            return;
        case TFileRule::ClearBit31:
            SetNumber(row, config, number & 0x7FFFFFFF);
            return;
        case TFileRule::SimPin:
            SetNumber(row, config, number > row.max || number < 0 ? 0 : number);
            return;
        case TFileRule::Text:
        case TFileRule::Vin:
        case TFileRule::None:
            return;
    }
}

qint64 WrittenNumber(const TParamRow& row, const TConfigData& config) {
    const qint64 value = NumberOf(row, config);
    switch (row.fileRule) {
        case TFileRule::Range:
        case TFileRule::SignedRange:
        case TFileRule::SimPin:
            return Clamp(row, value);
        case TFileRule::Flag:
            return value != 0 ? 1 : 0;
        case TFileRule::GnssRate:
            return NormalizeGnssDataRate(static_cast<quint16>(value));
        case TFileRule::ClearBit31:
            return value & 0x7FFFFFFF;
        case TFileRule::LowBits:
        case TFileRule::ReadRange:
        case TFileRule::Text:
        case TFileRule::Vin:
        case TFileRule::None:
            return value;
    }
    return value;
}

void StoreReadNumber(const TParamRow& row, TConfigData& config, qint64 number) {
    switch (row.readRule) {
        case TReadRule::File:
            StoreFileNumber(row, config, number);
            return;
        case TReadRule::ClampSimPin:
            SetNumber(row, config, std::clamp<qint64>(number, 0, row.max));
            return;
        case TReadRule::AsRead:
            SetNumber(row, config, number);
            return;
        case TReadRule::Vin:
            return;
    }
}

}  // namespace kvx
