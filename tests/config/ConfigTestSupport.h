// Helpers shared by the configuration read and write tests, with and without a window.
#pragma once

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <algorithm>
#include <span>
#include <string>

#include "config/ConfigData.h"
#include "config/ConfigValues.h"
#include "config/ParamTable.h"
#include "emulator/Emulator.h"

namespace kvxtest {

// A transcript kept beside the tests (tests/config/data/).
inline std::string ExpectedTranscript(const char* name) {
    QFile file(QStringLiteral(KVX_CONFIG_TEST_DATA "/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

inline void SetText(std::span<quint8> field, const char* text) {
    ASSERT_TRUE(kvx::StrToCharArray(field, QString::fromLatin1(text)));
}

// A value the unit holds and has saved (a Read starts with "pload").
inline void Give(kvxemu::Emulator& unit, const std::string& name, const std::string& value) {
    unit.WithUnit([&](kvxemu::UnitModel& u) {
        u.config.live[name].value = value;
        u.config.saved[name].value = value;
    });
}

// The values of the write list that ConfigWrite.transcript shows, several out of their range.
inline void SetTranscriptWriteValues(kvx::TConfigData& c) {
    SetText(c.ecall_test_number, "+79001234567");
    c.ecall_auto_dial_attempts = 0;
    c.ecall_manual_dial_attempts = 250;
    SetText(c.ecall_sms_fallback_number, "112");
    SetText(c.vehicle_vin, "XTA21099012345678");
    c.vehicle_type = 13;  // the last class the editor lists
    c.vehicle_propulsion_storage_type = 0x80000021;
    SetText(c.ecall_number, "+79004445566");
    c.unit_mount_position = 30;
    c.unit_rollover_enable = 7;
    c.unit_rollover_angle = 10;
    c.unit_rollover_delay = 20000;
    c.ecall_crash_gyro_enable = 0;
    c.ecall_msd_version = 5;
    c.tracker.log_mode = 255;
}

}  // namespace kvxtest
