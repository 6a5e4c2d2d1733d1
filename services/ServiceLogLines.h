// The lines that the trouble-code and status operations write into the service log pane: each
// line bold, in the accent colour or in red.
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "services/TroubleCodeCommands.h"
#include "services/TroubleCodes.h"

namespace kvx {

struct TPaneLine {
    enum TColour { Accent, Red };
    QString text;
    TColour colour = Accent;

    friend bool operator==(const TPaneLine&, const TPaneLine&) = default;
};

// Above the first record of a listing.
TPaneLine DTCHeadingLine();
// Record `n` (1 for the first) of a listing.
TPaneLine DTCRecordLine(int n, const TDTCRecord& record);
// All that stays of a listing whose record `n` could not be read.
TPaneLine DTCReadFailedLine(int n);
// A listing that found no record.
TPaneLine DTCEmptyLine();
// The outcome of clearing the stored trouble codes: a lost answer is told with what to do.
std::vector<TPaneLine> ClearDTCLines(TClearOutcome outcome);
// The status entries under their heading, or the "no errors" line when there are none.
std::vector<TPaneLine> StatusLines(const QStringList& entries);

}  // namespace kvx
