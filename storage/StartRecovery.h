#pragma once

#include <QString>
#include <QStringList>
#include <chrono>

#include "storage/RecoveryRun.h"

namespace kvx {

// What the start did about saves that were cut off, for the window to tell once it is shown.
using StartRecovery = RecoveryRun;

// How long the start waits for its recovery: a file on a share that does not answer must not
// hold the window back.
inline constexpr std::chrono::seconds kStartRecoveryBound{5};

// Runs CleanUpCutOffSaves(folders) within bound (see RunRecoveryWithin).
StartRecovery RecoverAtStart(const QStringList& folders,
                             std::chrono::milliseconds bound = kStartRecoveryBound);

// What the window says about it, in the interface language; empty when there is nothing to say.
QString StartRecoveryText(const StartRecovery& recovery);
// Whether that is a warning (a file not put back), rather than information.
bool StartRecoveryWarns(const StartRecovery& recovery);

}  // namespace kvx
