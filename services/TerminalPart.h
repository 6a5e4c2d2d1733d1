// The command terminal's share of the main window's state.
#pragma once

#include <QString>

#include "services/TerminalCommand.h"

class QPushButton;

namespace kvx {

struct TerminalPart {
    // The cleaned command line of the latest send; kept until the next one.
    QString FTermCmd;
    // Where Up and Down have taken the command box in the history.
    HistoryCursor FHistoryCursor;
    QPushButton* btnTermClear = nullptr;
};

}  // namespace kvx
