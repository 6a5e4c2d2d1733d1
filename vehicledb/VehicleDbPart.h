#pragma once

#include <QDateTime>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kvx {

// The date range last chosen in the database viewer, kept for the rest of the run; an invalid
// value means none was chosen yet.
struct ViewerDateRange {
    QDateTime from;
    QDateTime to;
};

// The main window's share of the vehicle database: the group "gboxDataBase" on the settings page
// and the viewer's remembered range.
struct VehicleDbPart {
    QGroupBox* gboxDataBase = nullptr;
    QLabel* lblVehicleBrand = nullptr;
    QLineEdit* edtVehicleBrand = nullptr;
    QLabel* lblVehicleModel = nullptr;
    QLineEdit* edtVehicleModel = nullptr;
    QLabel* lblVehicleColor = nullptr;
    QComboBox* cbVehicleColor = nullptr;  // editable: a listed colour or one typed in
    QPushButton* btnWriteDataBase = nullptr;
    QPushButton* btnViewDataBase = nullptr;

    ViewerDateRange viewerRange;

    // Fills the colour list anew in the current language, in alphabetical order, and empties
    // the typed text.
    void RebuildColorList();
};

}  // namespace kvx
