// The configuration read and write as command sequences over a pseudo-terminal against the
// emulated unit, without a window: what goes on the wire, what the record holds afterwards, and
// how each failure ends.
#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "config/ConfigValues.h"
#include "config/DeviceConfig.h"
#include "config/ParamTable.h"
#include "emulator/Emulator.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::Give;
using kvxtest::SetText;

namespace {

class DeviceConfigTest : public ::testing::Test {
protected:
    // Runs the read against the fixture's channel and record; each position the progress callback
    // reports is appended to positions, so a test can check how far the sequence got and in what
    // order.
    bool Read() {
        return kvx::ReadDeviceConfig(channel, config, ioError, skipped,
                                     [&](int p) { positions.push_back(p); });
    }
    bool Write() {
        return kvx::WriteDeviceConfig(channel, config, ioError, skipped,
                                      [&](int p) { positions.push_back(p); });
    }
    std::vector<std::string> Commands() const { return emu.ReceivedCommands(); }

    // Declared before channel, because members are built in declaration order and channel opens
    // the emulator's command port path.
    kvxemu::Emulator emu;
    kvxtest::PortChannel channel{emu.CommandPortPath()};
    // Starts from the defaults, so any field the read does not fill keeps a known value that a
    // test can compare against.
    kvx::TConfigData config = [] {
        kvx::TConfigData c;
        kvx::SetDefaultConfig(c);
        return c;
    }();
    // Both out-parameters start non-empty, so a passing isEmpty check after a call shows that the
    // call cleared them.
    QString ioError = QStringLiteral("stale");
    QStringList skipped{QStringLiteral("stale")};
    std::vector<int> positions;
};

TEST_F(DeviceConfigTest, ReadSendsTheFixedListAndFillsTheRecord) {
    Give(emu, "EGTS_RADIO_MUTE_DELAY", "5000");            // above its range: clamped
    Give(emu, "TRACKER_SIM_PIN", "2000000000");            // clamped to the largest PIN
    Give(emu, "EGTS_SIM_PIN", "2000000000");               // no PIN at all
    Give(emu, "EGTS_GNSS_DATA_RATE", "3");                 // not a rate the unit knows
    Give(emu, "EGTS_VEHICLE_VIN", "XTA2109901234567899");  // 19 characters: the first 17 kept
    Give(emu, "EGTS_GPRS_APN", R"("internet", "user", "secret")");
    // The largest unsigned 64-bit value, 2^64 - 1, which must arrive in serial_number unchanged.
    Give(emu, "EGTS_UNIT_SERIAL_NUMBER", "18446744073709551615");
    // The record is expected to hold 0 for this value after the read.
    Give(emu, "ACCL_CAL_Y", "-5");
    config.vehicle_vin[18] = 0x55;  // the VIN field's last bytes are left alone
    // Set before the read so the later checks can show the read leaves these two fields alone.
    config.ecall_auto_dial_attempts = 77;
    config.ecall_manual_dial_attempts = 78;

    // On failure the message prints ioError, so the reason appears in the test log.
    ASSERT_TRUE(Read()) << ioError.toStdString();
    EXPECT_EQ(emu.ReceivedBytes(), kvxtest::ExpectedTranscript("ConfigRead.transcript"));
    EXPECT_TRUE(ioError.isEmpty());
    EXPECT_TRUE(skipped.isEmpty());

    // Progress is expected at every position from 1 to 138 in order, one for each command: nop,
    // pload, then the 136 parameter names the read slots hold.
    std::vector<int> expected;
    for (int p = 1; p <= 138; ++p)
        expected.push_back(p);
    EXPECT_EQ(positions, expected);

    EXPECT_EQ(config.radio_mute_delay, 2000);
    EXPECT_EQ(config.tracker.sim_pin, 1999999999u);
    EXPECT_EQ(config.sim_pin, 0u);
    // The value 3 is replaced by 1.
    EXPECT_EQ(config.gnss_data_rate, 1);
    EXPECT_EQ(kvx::CharArrayToStr(config.vehicle_vin), QStringLiteral("XTA21099012345678"));
    EXPECT_EQ(config.vehicle_vin[18], 0x55);
    EXPECT_EQ(kvx::CharArrayToStr(config.gprs_apn.apn), QStringLiteral("internet"));
    EXPECT_EQ(kvx::CharArrayToStr(config.gprs_apn.username), QStringLiteral("user"));
    EXPECT_EQ(kvx::CharArrayToStr(config.gprs_apn.password), QStringLiteral("secret"));
    EXPECT_EQ(config.serial_number, 18446744073709551615ull);
    EXPECT_EQ(config.Accl_Cal_Y, 0);
    // No Give for this name, so the expected text is what the emulator answers by default.
    EXPECT_EQ(kvx::CharArrayToStr(config.server_address), QStringLiteral("198.51.100.7:7001"));
    // Written by the Write, never read back.
    EXPECT_EQ(config.ecall_auto_dial_attempts, 77);
    EXPECT_EQ(config.ecall_manual_dial_attempts, 78);
}

TEST_F(DeviceConfigTest, ReadGoesOnPastParametersTheUnitDoesNotKnow) {
    // The emulator reports these two names as unknown. The read must list them in skipped and keep
    // going.
    emu.AddFault(Fault::UnknownName({"EGTS_UNIT_IMEI", "ACCL_CAL_Z"}));
    // A refused pload still lets the read succeed, while a silent pload fails it (the "pload
    // silent" case below).
    emu.AddFault(Fault::Fail({"No saved configuration"}).ForWord("pload"));
    // Preset so the check below shows that a skipped parameter leaves its field untouched.
    SetText(config.modem_imei, "356938035643809");
    ASSERT_TRUE(Read()) << ioError.toStdString();
    // The two skipped names still cost a command each, so the count stays at 138.
    EXPECT_EQ(Commands().size(), 138u);
    EXPECT_EQ(skipped, QStringList({"EGTS_UNIT_IMEI", "ACCL_CAL_Z"}));
    EXPECT_EQ(kvx::CharArrayToStr(config.modem_imei), QStringLiteral("356938035643809"));
    EXPECT_TRUE(ioError.isEmpty());
}

// Each failure: what ends up in ioError, how many commands the unit received (0: not checked,
// the unit went away), and how the last command ended.
struct SequenceFailure {
    // Names the case in the SCOPED_TRACE output.
    const char* label;
    // Installs the case's fault on the fresh emulator before the sequence runs.
    std::function<void(kvxemu::Emulator&)> fault;
    // Expected error text: "#" in the nop cases, "@" in the pload and psave cases, otherwise the
    // parameter's name.
    const char* ioError;
    // Expected number of commands the unit received, where 0 skips the check.
    std::size_t commands;
    // Defaults to a normal answer, so value errors such as a VIN that is too long need no entry
    // here.
    kvx::TLastExchange last = kvx::TLastExchange::Answered;
    int paramsSet = 0;  // parameters the unit confirmed setting
};

// Short names that keep the case tables readable.
constexpr auto kAnswerLost = kvx::TLastExchange::AnswerLost;
constexpr auto kLinkLost = kvx::TLastExchange::LinkLost;
constexpr auto kRefused = kvx::TLastExchange::Refused;

// Runs `sequence` against a fresh unit with the case's fault, as the window runs it. Only a
// failed save has sent "psave v".
template <class Sequence>
void ExpectFailure(const SequenceFailure& c, Sequence sequence) {
    SCOPED_TRACE(c.label);
    // Each case gets its own emulator and port, so faults and saves from one case cannot reach the
    // next.
    kvxemu::Emulator unit;
    kvxtest::PortChannel port(unit.CommandPortPath());
    c.fault(unit);
    QString error;
    QStringList names;
    // The sequence runs inside RunConfigSequence, and error is passed in as the reason it reports.
    const kvx::TSequenceOutcome outcome = kvx::RunConfigSequence(
        port, [&](kvx::CommandChannel& channel) { return sequence(channel, error, names); }, error);
    EXPECT_FALSE(outcome.ok);
    // Every case ends by returning false, never by throwing, so broken stays empty.
    EXPECT_TRUE(outcome.broken.isEmpty()) << outcome.broken.toStdString();
    EXPECT_EQ(outcome.last, c.last);
    EXPECT_EQ(outcome.paramsSet, c.paramsSet);
    EXPECT_EQ(error, QLatin1String(c.ioError));
    const std::vector<std::string> commands = unit.ReceivedCommands();
    if (c.commands != 0) {
        EXPECT_EQ(commands.size(), c.commands);
    }
    // Apart from the "@" cases, which fail at pload or psave, the check requires that psave was
    // not the last command and that the unit stored nothing.
    if (std::string(c.ioError) != "@") {
        EXPECT_TRUE(commands.empty() || commands.back() != "psave v");
        EXPECT_EQ(unit.WithUnit([](auto& u) { return u.config.saves; }), 0);
    }
}

TEST_F(DeviceConfigTest, ReadFailures) {
    // Command counts: nop is command 1, pload command 2, the first parameter command 3. The VIN
    // case fails at command 54 and the U16 case at 51, because 65536 is one above 65535. The
    // shared-slot case fails at 41 on the slot's second name. The last case fails at 138, where an
    // OK answer carrying no value is treated as a failure.
    const SequenceFailure cases[] = {
        {"no nop answer", [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("nop")); }, "#", 1,
         kAnswerLost},
        {"nop fails", [](auto& e) { e.AddFault(Fault::Fail({}).ForWord("nop")); }, "#", 1,
         kRefused},
        {"pload silent", [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("pload")); }, "@", 2,
         kAnswerLost},
        {"first parameter fails",
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForParams({"EGTS_RADIO_MUTE_DELAY"})); },
         "EGTS_RADIO_MUTE_DELAY", 3, kRefused},
        {"VIN of 20 characters",
         [](auto& e) { Give(e, "EGTS_VEHICLE_VIN", "XTA21099012345678ABC"); }, "EGTS_VEHICLE_VIN",
         54},
        {"U16 of 65536", [](auto& e) { Give(e, "EGTS_GNSS_SEARCH_MODE", "65536"); },
         "EGTS_GNSS_SEARCH_MODE", 51},
        {"second of a shared slot",
         [](auto& e) { e.AddFault(Fault::NoAnswer().ForParams({"EGTS_CRASH_PRE_RECORD_TIME"})); },
         "EGTS_CRASH_PRE_RECORD_TIME", 41, kAnswerLost},
        {"last parameter fails",
         [](auto& e) { e.AddFault(Fault::Respond(kvxemu::Reply::Ok()).ForParams({"ACCL_CAL_Z"})); },
         "ACCL_CAL_Z", 138},
        {"unit unplugged mid-read",
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForParams({"ECALL_NUMBER"})); },
         "ECALL_NUMBER", 0, kLinkLost},
    };
    for (const SequenceFailure& c : cases) {
        // Each case reads into its own defaulted record and passes an empty progress callback.
        ExpectFailure(c, [](kvx::CommandChannel& port, QString& error, QStringList& names) {
            kvx::TConfigData record;
            kvx::SetDefaultConfig(record);
            return kvx::ReadDeviceConfig(port, record, error, names, {});
        });
    }
}

// The write sends nop, fifteen parameters and psave, 17 commands in all. The transcript fixes
// their exact bytes.
TEST_F(DeviceConfigTest, WriteSendsTheFifteenParametersThenSaves) {
    kvxtest::SetTranscriptWriteValues(config);

    ASSERT_TRUE(Write()) << ioError.toStdString();
    EXPECT_EQ(emu.ReceivedBytes(), kvxtest::ExpectedTranscript("ConfigWrite.transcript"));
    // Positions without a parameter pass at once; each exchange follows its position.
    EXPECT_EQ(positions, (std::vector<int>{12, 29, 30, 33, 53, 54, 55, 73, 78, 79, 80, 81, 82, 85,
                                           116, 135, 136}));
    EXPECT_TRUE(ioError.isEmpty());
    EXPECT_TRUE(skipped.isEmpty());
    emu.WithUnit([](kvxemu::UnitModel& u) {
        EXPECT_EQ(u.config.saves, 1);
        // The VIN is saved at 17 characters.
        EXPECT_EQ(u.config.saved.at("EGTS_VEHICLE_VIN").value, "XTA21099012345678");
        EXPECT_EQ(u.config.saved.at("TRACKER_LOG_MODE").value, "255");
    });
}

TEST_F(DeviceConfigTest, WriteCountsUnknownParametersAsWritten) {
    // An unknown name during the write goes into skipped but does not stop the write, and psave
    // still follows.
    emu.AddFault(Fault::UnknownName({"ECALL_CRASH_GYRO_ENABLE"}));
    ASSERT_TRUE(Write()) << ioError.toStdString();
    EXPECT_EQ(skipped, QStringList{"ECALL_CRASH_GYRO_ENABLE"});
    EXPECT_EQ(Commands().back(), "psave v");
}

TEST_F(DeviceConfigTest, WriteFailures) {
    // Command counts are nop plus the parameters sent, and paramsSet counts the parameters
    // confirmed before the failing one. For example, the silent tenth parameter gives 1 + 10 = 11
    // commands and 9 set. A failing psave comes after all 15 parameters, giving 17 commands.
    const SequenceFailure cases[] = {
        {"no nop answer", [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("nop")); }, "#", 1,
         kAnswerLost},
        {"first parameter fails",
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForParams({"EGTS_ECALL_TEST_NUMBER"})); },
         "EGTS_ECALL_TEST_NUMBER", 2, kRefused},
        // Parameters the unit does not know are no change to it.
        {"first known parameter fails",
         [](auto& e) {
             // Both names are answered as unknown, so the failing third parameter is command 4 and
             // paramsSet stays 0: unknown names are not counted as set.
             e.AddFault(
                 Fault::UnknownName({"EGTS_ECALL_TEST_NUMBER", "EGTS_ECALL_AUTO_DIAL_ATTEMPTS"}));
             e.AddFault(Fault::Fail({"Busy"}).ForParams({"EGTS_ECALL_MANUAL_DIAL_ATTEMPTS"}));
         },
         "EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", 4, kRefused},
        {"middle parameter silent",
         [](auto& e) { e.AddFault(Fault::NoAnswer().ForParams({"UNIT_ROLLOVER_ENABLE"})); },
         "UNIT_ROLLOVER_ENABLE", 11, kAnswerLost, 9},
        {"msd version fails",
         [](auto& e) {
             e.AddFault(Fault::Fail({"Invalid value"}).ForParams({"ECALL_MSD_VERSION"}));
         },
         "ECALL_MSD_VERSION", 15, kRefused, 13},
        {"last parameter fails",
         [](auto& e) { e.AddFault(Fault::Fail({}).ForParams({"TRACKER_LOG_MODE"})); },
         "TRACKER_LOG_MODE", 16, kRefused, 14},
        {"psave fails", [](auto& e) { e.AddFault(Fault::Fail({}).ForWord("psave")); }, "@", 17,
         kRefused, 15},
        {"psave silent", [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("psave")); }, "@", 17,
         kAnswerLost, 15},
        // The unit saves, then its answer is lost with it.
        {"unit unplugged during the save",
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForWord("psave")); }, "@", 0, kLinkLost,
         15},
        {"unit unplugged mid-write",
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_VEHICLE_TYPE"})); },
         "EGTS_VEHICLE_TYPE", 0, kLinkLost, 5},
    };
    for (const SequenceFailure& c : cases) {
        // Captures the fixture's defaulted config by reference, so every case writes the same
        // values.
        ExpectFailure(c, [&](kvx::CommandChannel& port, QString& error, QStringList& names) {
            return kvx::WriteDeviceConfig(port, config, error, names, {});
        });
    }
}

// Every name in the read slots must be a distinct parameter the unit carries and one that has a
// value form. Every write item must at least be carried by the unit.
TEST(ConfigLists, EveryNameIsAParameterTheUnitCarries) {
    QStringList read;
    for (const kvx::TReadSlot& slot : kvx::ReadSlots()) {
        // A slot holds up to two names; an empty second name means the slot has only one.
        for (const std::string_view name : {slot.first, slot.second}) {
            if (!name.empty())
                read << QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
        }
    }
    // 136 names, which together with nop and pload gives the 138 read commands.
    EXPECT_EQ(read.size(), 136);
    // removeDuplicates returns how many it removed, so 0 means every name is unique.
    EXPECT_EQ(read.removeDuplicates(), 0);
    for (const QString& name : read) {
        const kvx::TParamRow* row = kvx::FindParam(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        EXPECT_TRUE(row->OnUnit() && row->form != kvx::TValueForm::None) << name.toStdString();
    }
    // Write items are checked only against OnUnit; their value form is not checked.
    for (const kvx::TWriteItem& item : kvx::WriteItems()) {
        const kvx::TParamRow* row = kvx::FindParam(
            QString::fromLatin1(item.name.data(), static_cast<qsizetype>(item.name.size())));
        ASSERT_NE(row, nullptr) << item.name;
        EXPECT_TRUE(row->OnUnit()) << item.name;
    }
}

// Covers how RunConfigSequence chooses broken: empty on success or on a false return with a
// reason, the exception's message for a std::runtime_error, and "unknown error" for a non-standard
// throw or a false return with no reason.
TEST_F(DeviceConfigTest, NoSequenceEndsWithoutAReason) {
    const QString none;
    const QString name = QStringLiteral("ECALL_NUMBER");
    // Wraps a plain callable as a sequence on the fixture channel and passes error as the reason.
    const auto run = [&](const std::function<bool()>& sequence, const QString& error) {
        return kvx::RunConfigSequence(
            channel, [&](kvx::CommandChannel&) { return sequence(); }, error);
    };
    const kvx::TSequenceOutcome done = run([] { return true; }, none);
    EXPECT_TRUE(done.ok);
    EXPECT_TRUE(done.broken.isEmpty());
    const kvx::TSequenceOutcome failed = run([] { return false; }, name);
    EXPECT_FALSE(failed.ok);
    EXPECT_TRUE(failed.broken.isEmpty());  // the reason is the parameter's name
    EXPECT_EQ(failed.last, kvx::TLastExchange::Answered);
    const kvx::TSequenceOutcome thrown =
        run([]() -> bool { throw std::runtime_error("port gone"); }, none);
    EXPECT_FALSE(thrown.ok);
    EXPECT_EQ(thrown.broken, QStringLiteral("port gone"));
    const kvx::TSequenceOutcome odd = run([]() -> bool { throw 42; }, name);
    EXPECT_EQ(odd.broken, QStringLiteral("unknown error"));
    // A false return with an empty reason is reported as broken, so no failure is left without
    // text.
    EXPECT_EQ(run([] { return false; }, none).broken, QStringLiteral("unknown error"));
}

// Writes and then reads back over the same channel into a separately defaulted record, so the
// values checked can only come from the unit.
TEST_F(DeviceConfigTest, WhatIsWrittenIsReadBack) {
    SetText(config.vehicle_vin, "XTA21099012345678");
    SetText(config.ecall_number, "112");
    config.vehicle_type = 3;
    config.unit_mount_position = 7;
    config.tracker.log_mode = 2;
    ASSERT_TRUE(Write()) << ioError.toStdString();
    kvx::TConfigData back;
    kvx::SetDefaultConfig(back);
    ASSERT_TRUE(kvx::ReadDeviceConfig(channel, back, ioError, skipped, {}));
    EXPECT_EQ(kvx::CharArrayToStr(back.vehicle_vin), QStringLiteral("XTA21099012345678"));
    EXPECT_EQ(kvx::CharArrayToStr(back.ecall_number), QStringLiteral("112"));
    EXPECT_EQ(back.vehicle_type, 3u);
    EXPECT_EQ(back.unit_mount_position, 7);
    EXPECT_EQ(back.tracker.log_mode, 2);
}

}  // namespace
