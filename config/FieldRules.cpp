/*
 * Applies a parameter row's file rule in both directions: StoreByFileRule when a number comes in
 * from a file or the unit, and WrittenNumber when the held value goes out. The two switches differ
 * for some rules. ReadRange clamps only on the way in. SimPin zeroes an out-of-range number on the
 * way in but clamps it on the way out.
 */
#include "config/FieldRules.h"

#include <algorithm>

#include "config/ConfigValues.h"

namespace kvx {

void StoreByFileRule(const TParamRow& row, TConfigData& config, qint64 whole) {
    switch (row.fileRule) {
        case TFileRule::Range:
        case TFileRule::SignedRange:
        case TFileRule::ReadRange:
            SetNumber(row, config, std::clamp(whole, row.min, row.max));
            return;
        case TFileRule::Flag:
            SetNumber(row, config, whole != 0 ? 1 : 0);
            return;
        case TFileRule::GnssRate:
            // Any rate other than 2, 5 or 10 becomes 1, so 4 is stored as 1.
            SetNumber(row, config, whole == 2 || whole == 5 || whole == 10 ? whole : qint64{1});
            return;
        case TFileRule::ClearBit31:
            // Keeps bits 0 to 30 only: 0x80000005 is stored as 5.
            SetNumber(row, config, whole & 0x7FFFFFFF);
            return;
        case TFileRule::SimPin:
            // A PIN beyond the range is no PIN at all.
            SetNumber(row, config, whole > row.max || whole < row.min ? 0 : whole);
            return;
        case TFileRule::LowBits:
        case TFileRule::Text:
        case TFileRule::Vin:
        case TFileRule::None:
            SetNumber(row, config, whole);
            return;
    }
}

quint32 WrittenNumber(const TParamRow& row, const TConfigData& config) {
    const qint64 held = NumberOf(row, config);
    switch (row.fileRule) {
        case TFileRule::Range:
        case TFileRule::SignedRange:
        case TFileRule::SimPin:
            // A negative value of a signed range wraps in the cast: -5 is written as 4294967291.
            return static_cast<quint32>(std::clamp(held, row.min, row.max));
        case TFileRule::Flag:
            return held != 0 ? 1 : 0;
        case TFileRule::GnssRate:
            return NormalizeGnssDataRate(static_cast<quint16>(held));
        case TFileRule::ClearBit31:
            return static_cast<quint32>(held) & 0x7FFFFFFFu;
        case TFileRule::ReadRange:
        case TFileRule::LowBits:
        case TFileRule::Text:
        case TFileRule::Vin:
        case TFileRule::None:
            break;
    }
    return static_cast<quint32>(held);
}

}  // namespace kvx
