// What the state page shows for a poll's records: every text and LED, worked out without
// widgets so that the page only copies it into its controls.
#pragma once

#include <QString>
#include <QStringList>
#include <array>

#include "services/StateRecords.h"

namespace kvx {

// An LED image: index 33 is the green LED, 31 the red one; grey marks that no data is there.
struct TLedLook {
    static constexpr int kRed = 31;
    static constexpr int kGreen = 33;
    int index = kRed;
    bool grey = true;
    QString hint;

    friend bool operator==(const TLedLook&, const TLedLook&) = default;
};

// One SIM slot as shown.
struct TSimView {
    QString ICCID;
    QString IMSI;
    QString SPN;
    TLedLook led;

    friend bool operator==(const TSimView&, const TSimView&) = default;
};

// The state page's values; the report reads the same structure back from the page.
struct TStateView {
    QString gnssState;
    QString gnssDate;
    QString gnssTime;
    QString gnssStatus;
    QString gnssLatitude;
    QString gnssLongitude;
    QString gnssSpeed;
    QString gnssDirection;
    QString gnssAltitude;
    QString gnssSatellites;
    QString gnssHdop;
    TLedLook gnssLed;

    TLedLook sos;
    TLedLook dof;
    TLedLook din;
    TLedLook ign;

    QString extPower;
    QString intPower;
    QString vin1;
    QString temp;
    QString modemState;

    QString rtcTime;
    QString runTime;

    QString cpsi;
    QString rssi;
    QString creg;
    QString cgreg;
    QString cereg;
    QString activeSim;
    QString activeProfile;

    TSimView sim1;
    TSimView sim2;

    // Bits 0 to 24 of the hardware errors that are shown, in bit order.
    quint32 hwErrors = 0;

    friend bool operator==(const TStateView&, const TStateView&) = default;
};

// Hardware errors that have a name: bits 0 to 24.
inline constexpr int kHWErrorCount = 25;
// The name of hardware error bit n (0..24), as the unit's firmware calls it; never translated.
QString HWErrorName(int bit);

// "Log mode: IMU" and the like for 1, 2, 3, 65 and 66; empty for every other value.
QString LogModeName(quint8 logMode);

// The unit's run time in ms as "d'hh:mm:ss.zzz" (days only when there are any); empty for 0.
QString FormatRunTime(quint32 ms);

// Every capital C becomes "°C" (the unit writes "25.5C").
QString FormatTemperature(const QString& temp);

// The modem state's name, "???" for a value without one.
QString ModemStateName(quint32 state);

// The page's values for the records. GNSS state texts and the fix's hints are in the current
// interface language.
TStateView MakeStateView(const TStateRecords& records);

}  // namespace kvx
