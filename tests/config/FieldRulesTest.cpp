// Numbers through the fields' rules: how a file's number is stored, what a file (and the device
// write) carries, and how a number the unit reports is stored.
#include <gtest/gtest.h>

#include <QString>
#include <span>

#include "config/FieldRules.h"
#include "config/ParamTable.h"

namespace {

const kvx::TParamRow& Row(const char* name) {
    const kvx::TParamRow* row = kvx::FindParam(QString::fromLatin1(name));
    EXPECT_NE(row, nullptr) << name;
    return *row;
}

struct RuleCase {
    const char* name;
    qint64 given;
    qint64 stored;
};

// `apply(row, config, given)` gives what each case expects: the field's value after it, or its
// result when it returns a number.
template <class Apply>
void Check(std::span<const RuleCase> cases, Apply apply) {
    for (const RuleCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.given);
        kvx::TConfigData config{};
        const kvx::TParamRow& row = Row(c.name);
        EXPECT_EQ(apply(row, config, c.given), c.stored);
    }
}

TEST(FieldRules, AFilesNumberIsStoredByItsFieldsRule) {
    const RuleCase cases[] = {
        {"EGTS_ECALL_CCFT", 65536, 65535},  // clamped whole, then cut
        {"EGTS_ECALL_CCFT", 4294967295, 65535},
        {"EGTS_INT_MEM_TRANSMIT_INTERVAL", 0, 1},
        {"EGTS_RADIO_MUTE_DELAY", 5000, 2000},
        {"UNIT_MOUNT_POSITION", 256, 23},
        {"EGTS_ECALL_ON", 2, 1},  // flags
        {"EGTS_ECALL_ON", 256, 1},
        {"EGTS_ECALL_ON", 0, 0},
        {"EGTS_GNSS_DATA_RATE", 3, 1},
        {"EGTS_GNSS_DATA_RATE", 5, 5},
        {"EGTS_GNSS_DATA_RATE", 65538, 1},     // tested whole, not as 2
        {"EGTS_GNSS_SEARCH_MODE", 65555, 19},  // no range: cut to 16 bits
        {"EGTS_GNSS_NMEA_SENTENCE", 257, 1},   // cut to 8 bits
        {"EGTS_GNSS_DATUM", -1, 0},            // signed
        {"EGTS_GNSS_DATUM", 7, 2},
        {"EGTS_SIM_PIN", 4294967295, 0},
        {"EGTS_SIM_PIN", 1999999999, 1999999999},
        {"TRACKER_SIM_PIN", 2000000000, 0},
        {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", 0xFFFFFFFF, 0x7FFFFFFF},
        {"RESET_ATTEMPTS", 300, 200},
        {"ACCL_CAL_X", 4294967295, 900},
        {"EGTS_UNIT_ID", 4294967295, 4294967295},
        {"EGTS_FLEET_DIST_TRESHOLD", 10, 100},
    };
    Check(cases, [](const kvx::TParamRow& row, kvx::TConfigData& config, qint64 given) {
        kvx::StoreFileNumber(row, config, given);
        return kvx::NumberOf(row, config);
    });
}

TEST(FieldRules, WhatAFileCarriesForAField) {
    const RuleCase cases[] = {
        {"EGTS_FLEET_DIST_TRESHOLD", 10, 100},
        {"RESET_ATTEMPTS", 300, 300},  // written as held
        {"EGTS_SIM_PIN", 4294967295, 1999999999},
        {"UNIT_ROLLOVER_ENABLE", 7, 1},
        {"EGTS_GNSS_DATA_RATE", 4, 1},
        {"EGTS_GNSS_DATA_RATE", 10, 10},
        {"EGTS_GNSS_SEARCH_MODE", 65535, 65535},
        {"EGTS_GNSS_DATUM", 200, 2},
        {"ACCL_CAL_Z", -5, 0},
        {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", 0x80000001, 1},
        {"TRACKER_LOG_MODE", 255, 255},
        {"UNIT_ROLLOVER_DELAY", 0, 500},
    };
    Check(cases, [](const kvx::TParamRow& row, kvx::TConfigData& config, qint64 given) {
        kvx::SetNumber(row, config, given);
        return kvx::WrittenNumber(row, config);
    });
}

TEST(FieldRules, ANumberTheUnitReportsIsStoredByTheReadRule) {
    const RuleCase cases[] = {
        {"EGTS_RADIO_MUTE_DELAY", 5000, 2000},
        {"TRACKER_SIM_PIN", 4294967295, 1999999999},  // the bound, not 0
        {"EGTS_SIM_PIN", 4294967295, 0},
        {"EGTS_GNSS_SEARCH_MODE", 65535, 65535},  // stored as read
        {"EGTS_GNSS_OPTIONS", 255, 255},
        {"EGTS_UNIT_VENDOR_ID", 65535, 65535},
        {"EGTS_ECALL_CRASH_SIGNAL_EXTERNAL", 9, 1},
        {"EGTS_GNSS_DATA_RATE", 7, 1},
        {"ACCL_CAL_Y", -2147483648, 0},
    };
    Check(cases, [](const kvx::TParamRow& row, kvx::TConfigData& config, qint64 given) {
        kvx::StoreReadNumber(row, config, given);
        return kvx::NumberOf(row, config);
    });
    // The serial number keeps all 64 bits.
    kvx::TConfigData config{};
    kvx::StoreReadNumber(Row("EGTS_UNIT_SERIAL_NUMBER"), config, -1);
    EXPECT_EQ(config.serial_number, ~quint64{0});
}

TEST(FieldRules, TextFieldsAreLeftAlone) {
    kvx::TConfigData config{};
    config.ecall_number[0] = '1';
    kvx::StoreFileNumber(Row("ECALL_NUMBER"), config, 5);
    kvx::StoreReadNumber(Row("EGTS_VEHICLE_VIN"), config, 5);
    EXPECT_EQ(config.ecall_number[0], '1');
    EXPECT_EQ(config.vehicle_vin[0], 0);
}

}  // namespace
