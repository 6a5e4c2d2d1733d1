// The state report built from what the page shows: its exact text, its bytes in the file, and
// the proposed file name.
#include <gtest/gtest.h>

#include <QDateTime>

#include "services/StateReport.h"

namespace {

using kvx::TLedLook;

// Fills every field the report reads, so the expected text below has no section that falls back on
// an unset value.
kvx::TStateView FullPage() {
    kvx::TStateView v;
    v.gnssState = "Включен";
    v.gnssDate = "12/12/26";
    v.gnssTime = "17:25:03";
    v.gnssStatus = "V";
    // The five position and motion fields share the placeholder, and each still gets its own line
    // in the GPS section.
    v.gnssLatitude = v.gnssLongitude = v.gnssSpeed = v.gnssDirection = v.gnssAltitude = "---";
    v.gnssSatellites = "3";
    v.gnssHdop = "9.9";
    // A green LED is written as 1 and a red one as 0, as the IO section of the expected text shows
    // for SOS, DOF and IGN.
    v.sos = {TLedLook::kGreen, false, {}};
    v.dof = {TLedLook::kRed, false, {}};
    v.din = {};  // grey: left out
    v.ign = {TLedLook::kGreen, false, {}};
    v.extPower = "12.61V";
    v.intPower = "4.05V";
    v.vin1 = "0.02V";
    v.temp = "31.5°C";
    v.modemState = "VOICE";
    v.rtcTime = "12.12.2026 17:25:03";
    // The run time is set here but appears nowhere in the expected text, so the report leaves it
    // out.
    v.runTime = "1'02:03:04.006";
    v.cpsi = "LTE,Online";
    v.rssi = "23";
    v.creg = v.cgreg = v.cereg = "1";
    v.activeSim = "1";
    v.activeProfile = "0";
    // Only SIM 1 is filled; SIM 2 keeps its default and still gets its section, with empty ICCID,
    // IMSI and SPN.
    v.sim1 = {"8970199170123456789", "250991234567890", "МегаФон", {}};
    // Two bits are set, so the Errors section lists two names, one per line, in place of NO
    // ERRORS.
    v.hwErrors = (1u << 0) | (1u << 24);
    return v;
}

TEST(StateReport, HoldsThePageInItsFixedLayout) {
    const QString expected = QStringLiteral(
        "--- GPS/GLONASS ---\r\n"
        "  State: Включен\r\n"
        "  Date: 12/12/26\r\n"
        "  Time: 17:25:03\r\n"
        "  Status: V\r\n"
        "  Latitude: ---\r\n"
        "  Longitude: ---\r\n"
        "  Speed: ---\r\n"
        "  Direction: ---\r\n"
        "  Altitude: ---\r\n"
        "  Satellites: 3\r\n"
        "  HDOP: 9.9\r\n"
        "\r\n"
        "--- Internal State ---\r\n"
        "  ExtPower: 12.61V\r\n"
        "  IntPower: 4.05V\r\n"
        "  Vin1: 0.02V\r\n"
        "  Temp: 31.5°C\r\n"
        "  State: VOICE\r\n"
        "\r\n"
        "--- RTC ---\r\n"
        "  RTC: 12.12.2026 17:25:03\r\n"
        "\r\n"
        "--- IO ---\r\n"
        "  SOS: 1\r\n"
        "  DOF: 0\r\n"
        "  IGN: 1\r\n"
        "\r\n"
        "--- Modem ---\r\n"
        "  CPSI: LTE,Online\r\n"
        "  RSSI: 23\r\n"
        "  CREG: 1\r\n"
        "  CGREG: 1\r\n"
        "  CEREG: 1\r\n"
        "  ASIM: 1\r\n"
        "  APROF: 0\r\n"
        "\r\n"
        "--- SIM 1 ---\r\n"
        "  ICCID: 8970199170123456789\r\n"
        "  IMSI: 250991234567890\r\n"
        "  SPN: МегаФон\r\n"
        "\r\n"
        "--- SIM 2 ---\r\n"
        "  ICCID: \r\n"
        "  IMSI: \r\n"
        "  SPN: \r\n"
        "\r\n"
        "--- Errors ---\r\n"
        "  HW_ERR_SW_CHECK\r\n"
        "  HW_ERR_UIM_NO_INS\r\n"
        "\r\n");
    // Lines end in CR LF, and each section, the last one included, ends with a blank line.
    EXPECT_EQ(kvx::BuildStateReport(FullPage()), expected);
}

TEST(StateReport, WithoutErrorsOrInputsSaysSo) {
    const QString report = kvx::BuildStateReport(kvx::TStateView{});
    // With no LED lit, the IO header is followed directly by the blank line that closes the
    // section.
    EXPECT_TRUE(report.contains("--- IO ---\r\n\r\n--- Modem ---\r\n"));
    EXPECT_TRUE(report.endsWith("--- Errors ---\r\n  NO ERRORS\r\n\r\n"));
}

TEST(StateReport, FileBytesAreWindows1251WithoutMark) {
    // The check mark has no place in the code page and comes out as '?'; the bytes start with the
    // text itself.
    const QByteArray bytes = kvx::EncodeStateReport(QStringLiteral("  Temp: 25°C\r\nМТС\r\n€✓"));
    EXPECT_EQ(bytes, QByteArray("  Temp: 25\xB0"
                                "C\r\n\xCC\xD2\xD1\r\n\x88?"));
}

TEST(StateReport, FileName) {
    // The date goes into the name as day, month, year (04032026) and the time as hours, minutes,
    // seconds (050607).
    const QDateTime at(QDate(2026, 3, 4), QTime(5, 6, 7));
    EXPECT_EQ(kvx::StateReportFileName("00123456", at),
              "KVX7_SN00123456_04032026_050607_StateLog.txt");
    // An empty serial number leaves SN directly before the next underscore.
    EXPECT_EQ(kvx::StateReportFileName("", at), "KVX7_SN_04032026_050607_StateLog.txt");
}

}  // namespace
