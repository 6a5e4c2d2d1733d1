// The configuration editor's share of the main window: the record in force, the editor's state
// and the controls of its pages. The controls are made from the editor's table
// (config/EditorTable.h); those that a rule between controls names keep their own member.
#pragma once

#include <QImage>
#include <vector>

#include "config/ConfigData.h"
#include "config/EditorTable.h"
#include "config/OrientationPictures.h"

class QWidget;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QLabel;
class QGroupBox;
class QDoubleSpinBox;

namespace kvx {

class TUInt32SpinBox;

struct EditorPart {
    // The mounting position shown on the orientation page; ResetControlsToDefaults sets 1.
    int FUnitOrientation = 1;
    // Set while SetUnitOrientation works, so that the list's change does not call it again.
    bool FInChange = false;

    // One entry per row of EditorControls(): the row's control (nullptr for rows made of check
    // boxes alone), and the check boxes of a bit set or of the search mode.
    std::vector<QWidget*> FControls;
    std::vector<std::vector<QCheckBox*>> FBoxes;

    // Controls that rules between controls name.
    QLineEdit* edtVehicleVIN = nullptr;
    QComboBox* cbVehicleType = nullptr;
    QComboBox* cbMSDFormatVersion = nullptr;
    QComboBox* cbGNSSDataRate = nullptr;
    QComboBox* cbGNSSDatum = nullptr;
    QCheckBox* chkEnergyOther = nullptr;
    QCheckBox* chkGnssSearchModeDefault = nullptr;
    QCheckBox* chkGPS = nullptr;
    QCheckBox* chkGLONASS = nullptr;
    QCheckBox* chkGALILEO = nullptr;
    QCheckBox* chkBEIDOU = nullptr;
    QCheckBox* chkQZSS = nullptr;
    QCheckBox* cbSendMSDInPushMode = nullptr;
    QLineEdit* edtEGTSServerAddress = nullptr;
    QLineEdit* edtEcallNumber = nullptr;
    QLineEdit* edtMSDSMSPhoneNumber = nullptr;
    QLineEdit* edtECallTestNumber = nullptr;
    QDoubleSpinBox* edtASI15Treshold = nullptr;
    TUInt32SpinBox* edtEGTSUnitID = nullptr;

    // The orientation page.
    QComboBox* cbOrientation = nullptr;
    QPushButton* btnOrientationLeft = nullptr;
    QPushButton* btnOrientationRight = nullptr;
    QLabel* imgOrientation = nullptr;
    QGroupBox* gboxOrientWarn = nullptr;
    // The picture last drawn, at the picture box's design size, and what it is drawn from. While
    // the page is not shown a new position is only noted as due; the page draws it when shown.
    QImage FOrientationPicture;
    bool FOrientationPictureDue = false;
    OrientationPictures FOrientationPictures;
};

}  // namespace kvx
