#include "emulator/TroubleCodeArea.h"

#include <array>
#include <stdexcept>

namespace kvxemu {

void StoreTroubleCodes(SerialFlash& flash, std::span<const TroubleCode> records) {
    if (records.size() > SerialFlash::kTroubleCodeRecords) {
        throw std::out_of_range("more trouble codes than the area holds");
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        flash.StoreTroubleCode(i, records[i]);
    }
}

std::vector<TroubleCode> SampleTroubleCodes(std::size_t count) {
    if (count > SerialFlash::kTroubleCodeRecords) {
        throw std::out_of_range("more trouble codes than the area holds");
    }
    // Code and argument pairs that a unit in service reports.
    static constexpr std::array<std::array<std::uint32_t, 2>, 8> kCodes = {{
        {6, 0x0C000000},  // reset by brown-out and the reset pin
        {80, 0},
        {80, 18},
        {81, 0},
        {48, 0x2000A1F0},
        {20, 0},
        {6, 0x20000000},  // watchdog reset
        {200, 5},         // a code this tool has no name for
    }};
    std::vector<TroubleCode> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const auto [code, arg] = kCodes[i % kCodes.size()];
        const int day = static_cast<int>(i % 28);
        const int month = static_cast<int>(i / 28 % 12);
        records.push_back(
            {code, arg, TroubleCode::Date(2024, 1 + month, 1 + day),
             TroubleCode::Time(static_cast<int>(i * 7 % 24), static_cast<int>(i * 13 % 60),
                               static_cast<int>(i * 29 % 60))});
    }
    return records;
}

}  // namespace kvxemu
