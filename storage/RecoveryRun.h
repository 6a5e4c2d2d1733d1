#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <vector>

#include "storage/SaveJournal.h"

namespace kvx {

// Settling the journals of saves that were cut off reads and writes the files they were saving,
// which may lie on a share that does not answer: it runs on a thread of its own, and whoever
// waits for it (the start, a save on the window's thread) waits a bounded time for it. The save
// itself then writes its file where it is called, as every save does.

// What a recovery did within its bound.
struct RecoveryRun {
    std::vector<CutOffSave> saves;
    // It did not end within its bound: what it had not settled by then waits for the next start.
    bool finished = true;
};

// A recovery: tells of each outcome as it comes, and stops before its next piece of work once
// abandoned is set.
using RecoveryWork = std::function<void(const CutOffSaveSink& tell, const Abandon& abandoned)>;
// Runs work on a thread of its own and waits for it at most bound: the outcomes told by then,
// and whether it ended. Work that has not ended by then is abandoned and left to end by itself;
// it holds all it uses, so that it may end after the caller and what the caller held are gone.
RecoveryRun RunRecoveryWithin(const RecoveryWork& work, std::chrono::milliseconds bound);

// How long a save waits for the settling of its file's journal.
inline constexpr std::chrono::seconds kSaveRecoveryBound{3};

// What a save of target does first: settles the journal of an earlier save of it that was cut
// off (RecoverCutOffSave), within bound. The reason to refuse the save when that did not end in
// time (the journal is kept, and a save of the file is refused at once while it still runs),
// else an empty string.
QString RecoverBeforeSave(const QString& target,
                          std::chrono::milliseconds bound = kSaveRecoveryBound);

}  // namespace kvx
