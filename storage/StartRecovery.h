#pragma once

#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <vector>

#include "storage/SaveJournal.h"

namespace kvx {

// What the start did about saves that were cut off, for the window to tell once it is shown.
struct StartRecovery {
    std::vector<CutOffSave> saves;
    // It did not end within its bound: what it had not settled by then waits for the next start.
    bool finished = true;
};

// How long the start waits for its recovery: a file on a share that does not answer must not
// hold the window back.
inline constexpr std::chrono::seconds kStartRecoveryBound{5};

// Runs CleanUpCutOffSaves(folders) within bound (see RunRecoveryWithin).
StartRecovery RecoverAtStart(const QStringList& folders,
                             std::chrono::milliseconds bound = kStartRecoveryBound);

// A recovery: tells of each outcome as it comes, and stops before its next piece of work once
// abandoned is set.
using RecoveryWork = std::function<void(const CutOffSaveSink& tell, const Abandon& abandoned)>;
// Runs work on a thread of its own and waits for it at most bound: the outcomes told by then,
// and whether it ended. Work that has not ended by then is abandoned and left to end by itself;
// it holds all it uses, so that it may end after the caller and what the caller held are gone.
StartRecovery RunRecoveryWithin(const RecoveryWork& work, std::chrono::milliseconds bound);

// What the window says about it, in the interface language; empty when there is nothing to say.
QString StartRecoveryText(const StartRecovery& recovery);
// Whether that is a warning (a file not put back), rather than information.
bool StartRecoveryWarns(const StartRecovery& recovery);

}  // namespace kvx
