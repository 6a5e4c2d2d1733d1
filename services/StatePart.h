// The main window's share for state polling and the state page: the latest records, the
// polling flags and the page's controls.
#pragma once

#include <QtGlobal>
#include <array>
#include <atomic>
#include <mutex>

#include "services/StateRecords.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QGroupBox;

namespace kvx {

class TLedImage;

struct StatePart {
    // ---- Records of the latest poll (UI thread: the display step writes them) ----
    TStateRecords FRecords;
    quint8 FLogModeTmp = 0;  // the log mode of the latest poll

    // ---- Polling ----
    // Periodic polling is on: set by the UI thread when it starts the polling worker, cleared
    // by the UI thread to stop it and by the worker when it ends.
    std::atomic<bool> FStateRequest{false};
    std::atomic<int> FStateReqInterval{1000};  // pause between two polls, ms
    // The polling worker that may run; an older one that still runs ends at its next check.
    std::atomic<quint64> FPollGeneration{0};
    // Held for a moment, never across a poll: a worker's last look at its generation and its
    // clearing of FStateRequest come between two starts, never inside one.
    std::mutex FPollLock;
    bool FStateAvailable = false;  // the page shows a poll since the connection opened

    // ---- Controls of the state page ----
    QLineEdit* edtGnssState = nullptr;
    QLineEdit* edtGnssStateDate = nullptr;
    QLineEdit* edtGnssStateTime = nullptr;
    QLineEdit* edtGnssStateStatus = nullptr;
    QLineEdit* edtGnssStateLatitude = nullptr;
    QLineEdit* edtGnssStateLongitude = nullptr;
    QLineEdit* edtGnssStateSpeed = nullptr;
    QLineEdit* edtGnssStateDirection = nullptr;
    QLineEdit* edtGnssStateAltitude = nullptr;
    QLineEdit* edtGnssStateSatellites = nullptr;
    QLineEdit* edtlblGnssStateHDOP = nullptr;
    TLedImage* imgGnssState = nullptr;

    TLedImage* imgStateSOS = nullptr;
    TLedImage* imgStateDOF = nullptr;
    TLedImage* imgStateDIN = nullptr;
    TLedImage* imgStateIGN = nullptr;

    QLineEdit* edtStateExtPower = nullptr;
    QLineEdit* edtStateIntPower = nullptr;
    QLineEdit* edtStateVin1 = nullptr;
    QLineEdit* edtStateTemp = nullptr;
    QLineEdit* edtModemState = nullptr;

    QGroupBox* gboxHWErr = nullptr;
    std::array<QLabel*, 25> lblHWErr{};

    QLineEdit* edtModemCPSI = nullptr;
    QLineEdit* edtModemRSSI = nullptr;
    QLineEdit* edtModemCREG = nullptr;
    QLineEdit* edtModemCGREG = nullptr;
    QLineEdit* edtModemCEREG = nullptr;
    QLineEdit* edtActiveSIM = nullptr;
    QLineEdit* edtActiveProfile = nullptr;

    QLineEdit* edtRtcTime = nullptr;
    QLineEdit* edtRunTime = nullptr;

    QLineEdit* edtSim1ICCID = nullptr;
    QLineEdit* edtSim1IMSI = nullptr;
    QLineEdit* edtSim1SPN = nullptr;
    TLedImage* imgSim1Status = nullptr;
    QLineEdit* edtSim2ICCID = nullptr;
    QLineEdit* edtSim2IMSI = nullptr;
    QLineEdit* edtSim2SPN = nullptr;
    TLedImage* imgSim2Status = nullptr;

    QLabel* lblStatLogMode = nullptr;
    QPushButton* btnCopyStateToClipboard = nullptr;  // tag 0
    QPushButton* btnSaveStateToFile = nullptr;       // tag 1
    QSpinBox* edtStateRequestTime = nullptr;         // seconds
    QLabel* lblStateRequestUnit = nullptr;
};

}  // namespace kvx
