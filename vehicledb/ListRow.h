#pragma once

#include <QString>
#include <array>
#include <vector>

namespace kvx {

// The viewer's list columns: VIN, then the sub-items date text, ICCID, IMEI, vehicle type,
// brand, model, colour and fuel.
inline constexpr int kListColumnCount = 9;
enum ListColumn : int {
    colVin,
    colDate,
    colIccid,
    colImei,
    colType,
    colBrand,
    colModel,
    colColor,
    colFuel
};

// One listed row, with its texts as the list shows them.
using ListRow = std::array<QString, kListColumnCount>;
using ListRows = std::vector<ListRow>;

}  // namespace kvx
