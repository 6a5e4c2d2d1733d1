// Filling the serial flash's trouble-code area for tests.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "emulator/SerialFlash.h"

namespace kvxemu {

// Stores `records` from the area's first record on (at most 256, else std::out_of_range); the
// records after them stay as they were, so an erased one after them ends the list. Any words
// go, bad BCD and unknown codes included.
void StoreTroubleCodes(SerialFlash& flash, std::span<const TroubleCode> records);

// `count` (at most 256) well-formed records as a unit gathers them over time: named codes, a
// reset with its cause flags, an unknown code, arguments, dates and times that advance.
std::vector<TroubleCode> SampleTroubleCodes(std::size_t count);

}  // namespace kvxemu
