// The command terminal's share of the main window's state.
#pragma once

#include <QString>

class QPushButton;

namespace kvx {

struct TerminalPart {
    // The cleaned command line of the latest send; kept until the next one.
    QString FTermCmd;
    QPushButton* btnTermClear = nullptr;
};

}  // namespace kvx
