// The unit's stored trouble codes: the record, its place in the serial flash and its text.
#pragma once

#include <QString>
#include <QtGlobal>
#include <span>

namespace kvx {

// One stored trouble code: four words, each kept little-endian in the flash in this order.
struct TDTCRecord {
    quint32 code = 0;
    quint32 arg = 0;   // 0 when the code carries none; the reset-cause flags for code 6
    quint32 data = 0;  // date of the event, BCD digits
    quint32 time = 0;  // time of day of the event, BCD digits

    friend bool operator==(const TDTCRecord&, const TDTCRecord&) = default;
};

// The trouble-code area of the serial flash: one sector of 256 records. The first erased record
// (all bytes 0xFF) ends the list.
inline constexpr quint32 kTroubleCodeArea = 0x83000;
inline constexpr int kTroubleCodeRecordSize = 16;
inline constexpr int kTroubleCodeAreaSize = 4096;

// The record from its 16 bytes in storage order.
TDTCRecord DTCRecordFromBytes(std::span<const quint8, kTroubleCodeRecordSize> bytes);

// The erased record that ends the list.
bool IsEmptyDTCRecord(const TDTCRecord& record);

// The text of a record's code and argument: the code's name (eight hexadecimal digits for a code
// without one), the argument in parentheses when it is not 0, and for a reset the causes
// flagged in the argument's top bits.
QString DTCToStr(const TDTCRecord& Record);

// "YYYY-MM-DD hh:mm:ss -> " and DTCToStr of the record; a date or time word that does not hold
// a valid date or time shows as zeros ("0000-00-00", "00:00:00"), each judged on its own.
QString DTCRecordText(const TDTCRecord& record);

}  // namespace kvx
