// The window's share of the trouble-code and status operations: the diagnostics group of the
// common page. The warning group inside it (gboxErrCodesWarn) and the record of whether codes
// are stored (FThereAreErrorCodes) stay on the window, since identification keeps them too.
#pragma once

class QGroupBox;
class QLabel;
class QToolButton;

namespace kvx {

struct TroubleCodesPart {
    QGroupBox* gboxDiagnostic = nullptr;  // delivered hidden
    // Each shows its action (ActionReadStatus, ActionReadTroubleCodes, ActionClearTroubleCodes).
    QToolButton* btnReadStatus = nullptr;
    QToolButton* Button2 = nullptr;
    QToolButton* Button5 = nullptr;
    QLabel* imgErrCodesWarn = nullptr;
    QLabel* lblErrCodesWarn = nullptr;
};

}  // namespace kvx
