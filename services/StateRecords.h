// The unit's live state as one state poll gathers it. Texts hold exactly what the answer field
// gave (trimmed); numbers are 0 and texts empty where the unit gave nothing usable.
#pragma once

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kvx {

// From the answer of "gnss".
struct TGNSSState {
    quint8 State = 0;  // 0 disabled, 1 enabled, 2 sleep, 3 fault, 4 terminal
    QString Date;
    QString Time;
    QString Status;  // "A" marks a valid fix
    QString Lat;
    QString Lon;
    QString Spd;
    QString Dir;
    QString Sat;
    QString Hdop;
    QString Alt;

    friend bool operator==(const TGNSSState&, const TGNSSState&) = default;
};

// From the answers of "io" (the flags) and "adc" (the texts).
struct TIOState {
    bool SOS = false;
    bool DOF = false;
    bool DIN = false;
    bool IGN = false;
    QString ExtPower;  // "VEXT"
    QString IntPower;  // "VBAT"
    QString Vin1;      // "VIN1"
    QString Temp;      // "TEMP"

    friend bool operator==(const TIOState&, const TIOState&) = default;
};

// From the answer of "stat".
struct THWStatus {
    bool Valid = false;  // the unit answered
    quint32 HWErr = 0;   // one bit per hardware error

    friend bool operator==(const THWStatus&, const THWStatus&) = default;
};

// From the answer of "mdm".
struct TMDMStatus {
    bool Valid = false;  // the unit answered
    quint32 State = 0;
    quint8 CREG = 0;
    quint8 CGREG = 0;
    quint8 CEREG = 0;
    quint8 RSSI = 0;
    quint8 ActiveSIM = 0;      // "SIM"
    quint8 ActiveProfile = 0;  // "PROF"
    QString CPSI;              // the modem's own report, unchanged

    friend bool operator==(const TMDMStatus&, const TMDMStatus&) = default;
};

// One SIM slot from the answer of "sim".
struct TSIMStatus {
    bool Valid = false;  // at least one of the texts arrived for this slot
    QString ICCID;
    QString IMSI;
    QString SPN;

    friend bool operator==(const TSIMStatus&, const TSIMStatus&) = default;
};

// Everything one poll fills.
struct TStateRecords {
    TGNSSState FGNSSState;
    TIOState FIOState;
    THWStatus FHWStatus;
    TMDMStatus FMDMStatus;
    TSIMStatus FSIM1Status;
    TSIMStatus FSIM2Status;
    QString FRTCTime;               // "TIME"
    quint32 FTickCount = 0;         // run time in ms ("TCNT"); 0 = not reported
    std::optional<quint8> LogMode;  // "TRACKER_LOG_MODE", when it was read as a byte

    friend bool operator==(const TStateRecords&, const TStateRecords&) = default;
};

}  // namespace kvx
