// Reading and clearing the stored trouble codes, and reading the unit's status, over the command
// channel (worker threads only).
#pragma once

#include <QStringList>
#include <functional>
#include <optional>

#include "link/CommandChannel.h"
#include "services/TroubleCodes.h"

namespace kvx {

struct TDTCReadResult {
    enum TOutcome {
        Listed,  // at least one record; the list ended at an erased record or the area's end
        Empty,   // the first record is erased: nothing is stored
        Failed,  // a record could not be read; the records before it were reported
    };
    TOutcome outcome = Empty;
    int records = 0;       // records reported
    int failedRecord = 0;  // Failed: the number (from 1) of the record that could not be read
};

// Reads the trouble-code area one record at a time ("sfrd", 3000 ms each) and hands each stored
// record to `onRecord` with its number (from 1), until the first erased record or the 256th. A
// read not answered OK, an answer without a line, a line without its hexadecimal text after a
// ':' (or beginning with the ':') or with fewer than 16 bytes of it ends the list as Failed;
// no record is made from such an answer.
TDTCReadResult ReadTroubleCodes(CommandChannel& channel,
                                const std::function<void(int n, const TDTCRecord&)>& onRecord);

enum class TClearOutcome {
    Cleared,      // the unit confirmed the erase
    Refused,      // the unit refused it, or the command could not be written
    Unconfirmed,  // its answer never came (cut, or the unit went away): it may have erased
};

// Erases the trouble-code area.
TClearOutcome ClearTroubleCodes(CommandChannel& channel);

// The unit's status entries, one per answer line, in order (empty: nothing to report); nothing
// when "status" is not answered OK within 2000 ms.
std::optional<QStringList> ReadDeviceStatus(CommandChannel& channel);

}  // namespace kvx
