// The emulated unit's live state, as its state commands report it ("gnss", "io", "adc", "stat",
// "mdm", "sim", "time", "tcnt"). Every value is kept as the text the unit prints, so a test can
// also give values the tool must refuse; an empty optional leaves the field out of the answer.
// The defaults describe a healthy unit with a fix, registered on its first SIM.
#pragma once

#include <optional>
#include <string>

namespace kvxemu {

using StateField = std::optional<std::string>;

struct GnssLive {
    StateField state = "1";  // 0 disabled, 1 enabled, 2 sleep, 3 fault, 4 terminal
    StateField date = "12/12/26";
    StateField time = "17:25:03";
    StateField status = "A";  // "A" valid fix, "V" no fix
    StateField lat = "55.755831";
    StateField lon = "37.617673";
    StateField spd = "0.0";
    StateField dir = "127.4";
    StateField sat = "11";
    StateField hdop = "0.8";
    StateField alt = "152.3";
};

struct InputsLive {
    StateField sos = "0";
    StateField dof = "0";
    StateField din = "1";
    StateField ign = "1";
};

struct AdcLive {
    StateField vext = "12.61V";
    StateField vbat = "4.05V";
    StateField vin1 = "0.02V";
    StateField temp = "31.5C";
};

struct ModemLive {
    StateField state = "1";  // 0..10
    StateField creg = "1";
    StateField cgreg = "1";
    StateField cereg = "1";
    StateField rssi = "23";
    StateField sim = "1";  // the slot in use
    StateField prof = "0";
    // The modem's own report; always the last field, since it holds separators of its own.
    StateField cpsi =
        "LTE,Online,250-01,0x1F2A,27456001,301,EUTRAN-BAND3,1300,5,5,-85,-1020,-760,15";
};

struct SimLive {
    bool inserted = true;  // false: "sim" has no line for this slot
    StateField iccid;
    StateField imsi;
    StateField spn;
};

struct LiveState {
    GnssLive gnss;
    InputsLive inputs;
    AdcLive adc;
    StateField hwErr = "0";  // bit set of hardware errors, decimal
    ModemLive modem;
    SimLive sim1{true, "8970199170123456789", "250991234567890", "MegaFon"};
    SimLive sim2{false, {}, {}, {}};
    StateField time = "12.12.2026 17:25:03";  // the unit's clock
    StateField tcnt = "93784006";             // run time in ms
};

}  // namespace kvxemu
