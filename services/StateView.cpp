/*
 * Derives every text and LED of the state page from one poll's records, without widgets.
 * MakeStateView is the entry point: it reads the GNSS, IO, RTC, tick, modem, SIM and
 * hardware-status records into a TStateView, using the local helpers for LEDs and names. The
 * public name and format functions serve the report and other callers as well. A section whose
 * record is invalid or inactive keeps its defaults: empty texts and grey LEDs.
 */
#include "services/StateView.h"

#include "text/LangText.h"

namespace kvx {
namespace {

TLedLook Led(bool green) {
    return {green ? TLedLook::kGreen : TLedLook::kRed, false, {}};
}

// The default look keeps the red index but is grey, which marks that no data came.
TLedLook NoDataLed() {
    return {};
}

QString GnssStateText(quint8 state) {
    struct Name {
        const char* key;
        const char* builtin;
    };
    static constexpr Name kNames[] = {
        {"GnssStateDisabled", "Отключен"}, {"GnssStateEnabled", "Включен"},
        {"GnssStateSleep", "В спящем"},    {"GnssStateFault", "Ошибка"},
        {"GnssStateTerminal", "Терминал"},
    };
    const Name name = state < std::size(kNames) ? kNames[state] : Name{"GnssStateUnknown", "???"};
    return GetLangText(name.key, name.builtin);
}

QString Unsigned(quint32 value) {
    return QString::number(value);
}

TSimView MakeSimView(const TSIMStatus& sim, const TMDMStatus& mdm, quint8 slot) {
    // An invalid SIM record gives empty texts and a grey LED.
    if (!sim.Valid)
        return {};
    // The LED tells which slot the modem uses; grey when the modem said nothing.
    TLedLook led = NoDataLed();
    // For example, with ActiveSIM 1, slot 1 gets a green LED and slot 2 a red one.
    if (mdm.Valid)
        led = Led(mdm.ActiveSIM == slot);
    return {sim.ICCID, sim.IMSI, sim.SPN, led};
}

}  // namespace

QString HWErrorName(int bit) {
    static constexpr const char* kNames[kHWErrorCount] = {
        "HW_ERR_SW_CHECK",         "HW_ERR_SFLASH_CHECK", "HW_ERR_IMU_CHECK",
        "HW_ERR_GNSS_INIT_ST",     "HW_ERR_GNSS_NO_RESP", "HW_ERR_GNSS_INIT_ERR",
        "HW_ERR_GNSS_NO_SIGNAL",   "HW_ERR_MDM_INIT_ST",  "HW_ERR_MDM_NO_START",
        "HW_ERR_MDM_INIT_ERR",     "HW_ERR_MDM_RDY_TOUT", "HW_ERR_CODEC_INIT_ERR",
        "HW_ERR_CHG_INIT_ERR",     "HW_ERR_BATTERY_ERR",  "HW_ERR_BATTERY_LOW",
        "HW_ERR_ECALL_IMPOSSIBLE", "HW_ERR_SETTINGS",     "HW_ERR_SPK_ERR",
        "HW_ERR_MIC_ERR",          "HW_ERR_IGN_ERR",      "HW_ERR_IND_ERR",
        "HW_ERR_KEYS_ERR",         "HW_ERR_IMU_CAL_ERR",  "HW_ERR_MDM_NO_RESP",
        "HW_ERR_UIM_NO_INS",
    };
    // A bit outside 0 to 24 gives an empty name instead of an index past the table.
    return bit >= 0 && bit < kHWErrorCount ? QLatin1String(kNames[bit]) : QString();
}

QString LogModeName(quint8 logMode) {
    switch (logMode) {
        case 1:
            return QStringLiteral("Log mode: IMU");
        case 2:
            return QStringLiteral("Log mode: MODEM");
        case 3:
            return QStringLiteral("Log mode: GNSS");
        case 65:
            return QStringLiteral("Log mode: MODEM TERMINAL");
        case 66:
            return QStringLiteral("Log mode: GNSS TERMINAL");
        default:
            return {};
    }
}

QString FormatRunTime(quint32 t) {
    if (t == 0)
        return {};
    const auto two = [](quint32 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    QString text = QStringLiteral("%1:%2:%3.%4")
                       .arg(two(t / 3600000 % 24), two(t / 60000 % 60), two(t / 1000 % 60),
                            QStringLiteral("%1").arg(t % 1000, 3, 10, QLatin1Char('0')));
    // Days prefix the text only when there is at least one. For example, 90061001 ms (1 day, 1 h,
    // 1 min, 1 s, 1 ms) gives "1'01:01:01.001", while 3723004 gives "01:02:03.004".
    if (const quint32 days = t / 86400000; days > 0)
        text = QStringLiteral("%1'").arg(days) + text;
    return text;
}

QString FormatTemperature(const QString& temp) {
    QString text = temp;
    // replace works on the copy, so the caller's string is left as it is.
    return text.replace(QLatin1Char('C'), QStringLiteral("°C"), Qt::CaseSensitive);
}

QString ModemStateName(quint32 state) {
    static constexpr const char* kNames[] = {
        "MODEM DISABLED", "VOICE",        "ERA",         "ECALL",       "TEST",           "GARAGE",
        "PASSIVE",        "MODEM UPDATE", "MODEM SLEEP", "MODEM FAULT", "MODEM TERMINAL",
    };
    return state < std::size(kNames) ? QLatin1String(kNames[state]) : QStringLiteral("???");
}

TStateView MakeStateView(const TStateRecords& r) {
    TStateView v;
    const TGNSSState& gnss = r.FGNSSState;
    v.gnssState = GnssStateText(gnss.State);
    // Only state 1, the one keyed "GnssStateEnabled", fills the fix fields. In any other state
    // they stay empty and the GNSS LED stays grey.
    if (gnss.State == 1) {
        v.gnssDate = gnss.Date;
        v.gnssTime = gnss.Time;
        v.gnssStatus = gnss.Status;
        // Only a status of exactly "A" counts as a valid fix; anything else, empty included, gives
        // a red LED.
        const bool valid = gnss.Status == QLatin1String("A");
        v.gnssLed = Led(valid);
        v.gnssLed.hint = valid ? GetLangText(QStringLiteral("GnssStatusValid"),
                                             QStringLiteral("данные достоверны"))
                               : GetLangText(QStringLiteral("GnssStatusInvalid"),
                                             QStringLiteral("данные недостоверны"));
        // Without a valid fix, position, speed, direction and altitude show "---". Satellites and
        // HDOP are shown as received either way.
        const auto fixed = [valid](const QString& text) {
            return valid ? text : QStringLiteral("---");
        };
        v.gnssLatitude = fixed(gnss.Lat);
        v.gnssLongitude = fixed(gnss.Lon);
        v.gnssSpeed = fixed(gnss.Spd);
        v.gnssDirection = fixed(gnss.Dir);
        v.gnssAltitude = fixed(gnss.Alt);
        v.gnssSatellites = gnss.Sat;
        v.gnssHdop = gnss.Hdop;
    }

    const TIOState& io = r.FIOState;
    // The IO record is not checked for validity, so the four inputs always get a green or red LED.
    v.sos = Led(io.SOS);
    v.dof = Led(io.DOF);
    v.din = Led(io.DIN);
    v.ign = Led(io.IGN);
    v.extPower = io.ExtPower;
    v.intPower = io.IntPower;
    v.vin1 = io.Vin1;
    v.temp = FormatTemperature(io.Temp);

    v.rtcTime = r.FRTCTime;
    v.runTime = FormatRunTime(r.FTickCount);

    const TMDMStatus& mdm = r.FMDMStatus;
    if (mdm.Valid) {
        v.modemState = ModemStateName(mdm.State);
        // Modem state 0 ("MODEM DISABLED") shows only its name; the other modem fields stay empty.
        if (mdm.State != 0) {
            v.cpsi = mdm.CPSI;
            v.rssi = Unsigned(mdm.RSSI);
            v.creg = Unsigned(mdm.CREG);
            v.cgreg = Unsigned(mdm.CGREG);
            v.cereg = Unsigned(mdm.CEREG);
            v.activeSim = Unsigned(mdm.ActiveSIM);
            v.activeProfile = Unsigned(mdm.ActiveProfile);
        }
    }
    v.sim1 = MakeSimView(r.FSIM1Status, mdm, 1);
    v.sim2 = MakeSimView(r.FSIM2Status, mdm, 2);

    // The mask (1 << 25) - 1 = 0x1FFFFFF drops bits above 24. An invalid record leaves 0, which
    // the report shows as "NO ERRORS".
    if (r.FHWStatus.Valid)
        v.hwErrors = r.FHWStatus.HWErr & ((1u << kHWErrorCount) - 1);
    return v;
}

}  // namespace kvx
