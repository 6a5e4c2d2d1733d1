// Erasing the data area of the unit's serial flash: everything from kDataAreaStart up to the
// flash's capacity, one 4096-byte sector per command. The firmware staging area below it is
// never touched.
#pragma once

#include <QString>
#include <functional>

#include "link/CommandChannel.h"

namespace kvx {

inline constexpr quint32 kDataAreaStart = 0x82000;
inline constexpr quint32 kFlashSectorSize = 4096;

// Reads the answer line of "sfid": true only when its "ID" field is hexadecimal and its "CAP"
// field a decimal 32-bit number, looked at in that order.
bool ParseFlashID(const QString& Line, quint32& ID, quint32& CAP);

// The erase commands for a flash of a given capacity. Counts, offsets and percentages are
// 64-bit, so no capacity the unit can report makes them wrap.
class ErasePlan {
public:
    explicit ErasePlan(quint32 capacity);

    // Bytes from the data area's start to the capacity; 0 when there is no data area.
    quint64 Length() const { return length_; }
    // The number of erase commands: the last one starts below the capacity even when the
    // length is not a whole number of sectors.
    quint64 Count() const;
    // The address of erase command i (0 for the first).
    quint32 Address(quint64 i) const;
    // The command that erases sector i.
    QString Command(quint64 i) const;
    // The progress once command i has been accepted, 0 to 100.
    int Percent(quint64 i) const;

private:
    quint64 length_ = 0;
};

enum class EraseOutcome {
    NoCapacity,  // "sfid" failed, could not be read, or gave a capacity of 0
    NoDataArea,  // the flash ends at or below the data area's start: nothing to erase
    Failed,      // an erase command was not accepted; the sectors before it are erased
    Done,
};

struct EraseProgress {
    std::function<void()> started;           // the capacity is known and erasing begins
    std::function<void(int percent)> moved;  // the percentage changed (never above 100)
};

// Learns the capacity with "sfid" (2000 ms) and erases the data area sector by sector with
// "sfer a=<address> p=5860" (3000 ms each), stopping at the first command not accepted.
EraseOutcome EraseDataArea(CommandChannel& channel, const EraseProgress& progress);

}  // namespace kvx
