/*
 * Turns a TStateView into the plain-text state report, encodes it and names its file.
 * BuildStateReport walks the view's fields in a fixed order and writes one labelled line for each,
 * grouped into sections that each close with an empty line. EncodeStateReport and
 * StateReportFileName are thin steps that a caller applies to the built text.
 */
#include "services/StateReport.h"

#include <QStringList>

#include "storage/TextCodec.h"

namespace kvx {

QString BuildStateReport(const TStateView& p) {
    QStringList lines;
    // Both helpers append to `lines`. A field with an empty value still gives its label alone, so
    // the report has the same labelled lines whatever is known.
    const auto section = [&](const char* title) { lines << QLatin1String(title); };
    const auto field = [&](const char* label, const QString& value) {
        lines << QLatin1String(label) + value;
    };

    section("--- GPS/GLONASS ---");
    field("  State: ", p.gnssState);
    field("  Date: ", p.gnssDate);
    field("  Time: ", p.gnssTime);
    field("  Status: ", p.gnssStatus);
    field("  Latitude: ", p.gnssLatitude);
    field("  Longitude: ", p.gnssLongitude);
    field("  Speed: ", p.gnssSpeed);
    field("  Direction: ", p.gnssDirection);
    field("  Altitude: ", p.gnssAltitude);
    field("  Satellites: ", p.gnssSatellites);
    field("  HDOP: ", p.gnssHdop);
    lines << QString();

    section("--- Internal State ---");
    field("  ExtPower: ", p.extPower);
    field("  IntPower: ", p.intPower);
    field("  Vin1: ", p.vin1);
    field("  Temp: ", p.temp);
    field("  State: ", p.modemState);
    lines << QString();

    section("--- RTC ---");
    field("  RTC: ", p.rtcTime);
    lines << QString();

    section("--- IO ---");
    for (auto [label, led] : {std::pair{"  SOS: ", &p.sos}, std::pair{"  DOF: ", &p.dof},
                              std::pair{"  DIN: ", &p.din}, std::pair{"  IGN: ", &p.ign}}) {
        // Only an input whose LED has data gets a line: a green LED reads "1" and a red one reads
        // "0".
        if (!led->grey)
            field(label,
                  led->index == TLedLook::kGreen ? QStringLiteral("1") : QStringLiteral("0"));
    }
    lines << QString();

    section("--- Modem ---");
    field("  CPSI: ", p.cpsi);
    field("  RSSI: ", p.rssi);
    field("  CREG: ", p.creg);
    field("  CGREG: ", p.cgreg);
    field("  CEREG: ", p.cereg);
    field("  ASIM: ", p.activeSim);
    field("  APROF: ", p.activeProfile);
    lines << QString();

    for (auto [title, sim] :
         {std::pair{"--- SIM 1 ---", &p.sim1}, std::pair{"--- SIM 2 ---", &p.sim2}}) {
        section(title);
        field("  ICCID: ", sim->ICCID);
        field("  IMSI: ", sim->IMSI);
        field("  SPN: ", sim->SPN);
        lines << QString();
    }

    section("--- Errors ---");
    bool anyError = false;
    // MakeStateView has already cut hwErrors to bits 0 to 24, so every set bit here has a name.
    // For example, 0x5 lists HW_ERR_SW_CHECK, then HW_ERR_IMU_CHECK.
    for (int bit = 0; bit < kHWErrorCount; ++bit) {
        if (p.hwErrors & (1u << bit)) {
            lines << QStringLiteral("  ") + HWErrorName(bit);
            anyError = true;
        }
    }
    if (!anyError)
        lines << QStringLiteral("  NO ERRORS");
    lines << QString();

    // The list ends with an empty string, so joining by CR LF and adding one more CR LF makes the
    // text end in "\r\n\r\n". That way the trailing empty line is terminated too.
    return lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

QByteArray EncodeStateReport(const QString& report) {
    return EncodeCp1251(report);
}

QString StateReportFileName(const QString& serialNumber, const QDateTime& at) {
    return QStringLiteral("KVX7_SN%1_%2_StateLog.txt")
        .arg(serialNumber, at.toString(QStringLiteral("ddMMyyyy_HHmmss")));
}

}  // namespace kvx
