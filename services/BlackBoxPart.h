// The data-area erase's share of the main window: its group on the common page.
#pragma once

class QGroupBox;
class QToolButton;

namespace kvx {

struct BlackBoxPart {
    QGroupBox* gboxBlackBox = nullptr;
    QToolButton* btnFormat = nullptr;  // runs ActionFormat
};

}  // namespace kvx
