#pragma once

#include <QString>
#include <vector>

#include "link/DevState.h"
#include "link/PortItem.h"

namespace kvx {

// Index of the panel at x: panels' widths are added from the first on, and the first whose
// running sum exceeds x is the one; beyond all panels, the last.
int GetStatusPanelAt(const std::vector<int>& widths, int x);

// What the status bar's hints show.
struct TStatusHintInputs {
    bool connected = false;
    QString deviceName;
    quint64 serialNumber = 0;
    TPortItem port;
    TDevState devState = TSTATE_UNKNOWN;
};

// The hint of a status panel (language texts looked up now); empty where there is none.
QString StatusPanelHint(int panel, const TStatusHintInputs& in);

}  // namespace kvx
