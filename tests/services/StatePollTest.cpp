// One state poll against the emulated unit over a pseudo-terminal, without a window: what the
// ten commands fill in, and what the state page then shows, for healthy, absent and malformed
// answers.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "services/StatePoll.h"
#include "services/StateView.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvx::TLedLook;
using kvxemu::Fault;
using kvxemu::LiveState;
using kvxemu::Reply;

namespace {

// Runs a single state poll, without a window, against the emulator over its command port. It
// checks the records PollState fills in and the strings and LED looks that MakeStateView derives
// from them. Before each test the fixture sets the unit's log mode to 3. A parameterised suite
// then applies one emulator state or fault per case and checks the resulting view. Separate tests
// cover polls that stop or steps that fail, along with the parsers and formatters on their own.
class StatePollTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu.WithUnit(
            [](kvxemu::UnitModel& unit) { unit.config.live["TRACKER_LOG_MODE"].value = "3"; });
    }

    // Returns no value when the poll gives up, as it does when "nop" is not answered.
    std::optional<kvx::TStateRecords> Poll() { return kvx::PollState(channel); }

    kvxemu::Emulator emu;
    // Members are initialised in declaration order, so the emulator exists before its port path is
    // opened here.
    kvxtest::PortChannel channel{emu.CommandPortPath()};
};

const TLedLook kGreen{TLedLook::kGreen, false, {}};
const TLedLook kRed{TLedLook::kRed, false, {}};
const TLedLook kNoData{};

TEST_F(StatePollTest, OnePollFillsEveryRecordAndShowsEachValue) {
    emu.WithUnit([](kvxemu::UnitModel& unit) {
        unit.live.sim2 = {true, "8970101234567890123", "250017654321098", "MTS"};
        unit.live.modem.sim = "2";
        unit.live.inputs.sos = "1";
        unit.live.hwErr = "16385";  // bits 0 and 14
    });
    const auto records = Poll();
    ASSERT_TRUE(records);

    std::vector<std::string> sent;
    // kStateCommands lists the commands in the order the poll sends them.
    for (const auto& c : kvx::kStateCommands)
        sent.emplace_back(c.command);
    EXPECT_EQ(emu.ReceivedCommands(), sent);

    kvx::TStateRecords expected;
    expected.FGNSSState = {1,     "12/12/26", "17:25:03", "A",   "55.755831", "37.617673",
                           "0.0", "127.4",    "11",       "0.8", "152.3"};
    // The temperature stays raw in the records, as "31.5C"; the view turns the C into "°C".
    expected.FIOState = {true, false, true, true, "12.61V", "4.05V", "0.02V", "31.5C"};
    expected.FHWStatus = {true, 16385};
    expected.FMDMStatus = {
        true, 1, 1,
        1,    1, 23,
        2,    0, "LTE,Online,250-01,0x1F2A,27456001,301,EUTRAN-BAND3,1300,5,5,-85,-1020,-760,15"};
    expected.FSIM1Status = {true, "8970199170123456789", "250991234567890", "MegaFon"};
    expected.FSIM2Status = {true, "8970101234567890123", "250017654321098", "MTS"};
    expected.FRTCTime = "12.12.2026 17:25:03";
    // 1 day, 2 h, 3 min, 4 s and 6 ms: 86400000 + 7200000 + 180000 + 4000 + 6 = 93784006, shown as
    // "1'02:03:04.006".
    expected.FTickCount = 93784006;
    expected.LogMode = 3;
    EXPECT_EQ(*records, expected);

    const kvx::TStateView v = kvx::MakeStateView(*records);
    EXPECT_EQ(v.gnssState, "Включен");
    EXPECT_EQ(v.gnssLatitude, "55.755831");
    EXPECT_EQ(v.gnssAltitude, "152.3");
    EXPECT_EQ(v.gnssHdop, "0.8");
    EXPECT_EQ(v.gnssLed, (TLedLook{TLedLook::kGreen, false, "данные достоверны"}));
    EXPECT_EQ(v.sos, kGreen);
    EXPECT_EQ(v.dof, kRed);
    EXPECT_EQ(v.temp, "31.5°C");
    EXPECT_EQ(v.modemState, "VOICE");
    // The active slot is 2, so the second SIM's LED takes the look that the first SIM has when it
    // is active.
    EXPECT_EQ(v.activeSim, "2");
    EXPECT_EQ(v.rssi, "23");
    EXPECT_EQ(v.runTime, "1'02:03:04.006");
    EXPECT_EQ(v.sim1.led, kRed);
    EXPECT_EQ(v.sim2.led, kGreen);
    EXPECT_EQ(v.sim2.SPN, "MTS");
    EXPECT_EQ(v.hwErrors, 16385u);
}

// An emulator state, and what the page shows for it.
struct ShownCase {
    const char* name;
    std::function<void(LiveState&)> state;
    std::vector<Fault> faults;
    std::function<void(const kvx::TStateView&)> check;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ShownCase& c, std::ostream* os) {
    *os << c.name;
}

class ShownState : public StatePollTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(ShownState, AsThePageShowsIt) {
    // GetParam is a static member of WithParamInterface, so the lambda can call it without any
    // capture.
    emu.WithUnit([](kvxemu::UnitModel& unit) { GetParam().state(unit.live); });
    for (const Fault& fault : GetParam().faults)
        emu.AddFault(fault);
    const auto records = Poll();
    ASSERT_TRUE(records);
    GetParam().check(kvx::MakeStateView(*records));
}

// Used by the cases whose outcome comes only from their faults.
void Unchanged(LiveState&) {}

// Each case pairs a change to the unit's live state, faults to inject, and checks on the view.
const ShownCase kShownCases[] = {
    {"NoFix",
     [](LiveState& s) { s.gnss.status = "V"; },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.gnssStatus, "V");
         // Without a valid fix, the position and motion fields show "---", while the satellite
         // count is still shown.
         EXPECT_EQ(v.gnssLatitude, "---");
         EXPECT_EQ(v.gnssLongitude, "---");
         EXPECT_EQ(v.gnssSpeed, "---");
         EXPECT_EQ(v.gnssDirection, "---");
         EXPECT_EQ(v.gnssAltitude, "---");
         EXPECT_EQ(v.gnssSatellites, "11");
         EXPECT_EQ(v.gnssLed, (TLedLook{TLedLook::kRed, false, "данные недостоверны"}));
     }},
    {"SmallAIsNoFix",
     [](LiveState& s) { s.gnss.status = "a"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.gnssLatitude, "---"); }},
    {"LongerStatusIsNoFix",
     [](LiveState& s) { s.gnss.status = "AV"; },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.gnssAltitude, "---");
         EXPECT_EQ(v.gnssLed.index, TLedLook::kRed);
     }},
    {"SleepingReceiverKeepsOnlyItsState",
     [](LiveState& s) { s.gnss.state = "2"; },
     {},
     [](const kvx::TStateView& v) {
         // In this state the page shows only the receiver's state text. The fix fields and the LED
         // stay empty.
         EXPECT_EQ(v.gnssState, "В спящем");
         EXPECT_EQ(v.gnssDate, "");
         EXPECT_EQ(v.gnssSatellites, "");
         EXPECT_EQ(v.gnssHdop, "");
         EXPECT_EQ(v.gnssLed, kNoData);
     }},
    {"UnnamedGnssState",
     [](LiveState& s) { s.gnss.state = "7"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.gnssState, "???"); }},
    {"MalformedGnssStateIsDisabled",
     [](LiveState& s) { s.gnss.state = "1x"; },
     {},
     [](const kvx::TStateView& v) {
         // A state that does not parse as a number is shown as disabled, like a failed "gnss"
         // command.
         EXPECT_EQ(v.gnssState, "Отключен");
         EXPECT_EQ(v.gnssLatitude, "");
     }},
    {"FailedGnssIsDisabled",
     Unchanged,
     {Fault::Fail({"Busy"}).ForWord("gnss")},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.gnssState, "Отключен");
         EXPECT_EQ(v.gnssLed, kNoData);
     }},
    {"InputsOnlyOneIsActive",
     [](LiveState& s) {
         // "2" and a missing field count as inactive. "01" counts as active, so the value is read
         // as a number, not compared as text.
         s.inputs = {"1", "2", std::nullopt, "01"};
     },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.sos, kGreen);
         EXPECT_EQ(v.dof, kRed);
         EXPECT_EQ(v.din, kRed);
         EXPECT_EQ(v.ign, kGreen);
     }},
    {"EveryCapitalCBecomesDegrees",
     [](LiveState& s) { s.adc.temp = "25.5C (C)"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.temp, "25.5°C (°C)"); }},
    {"AdcFieldsAbsent",
     [](LiveState& s) {
         // Absent fields show as empty text; a present one is kept as the unit sends it.
         s.adc = {std::nullopt, "4.1V", std::nullopt, {}};
     },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.extPower, "");
         EXPECT_EQ(v.intPower, "4.1V");
         EXPECT_EQ(v.temp, "");
     }},
    {"OnlyTheLastErrorBit",
     [](LiveState& s) { s.hwErr = "16777216"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.hwErrors, 1u << 24); }},
    {"UnnamedErrorBitsShowNothing",
     [](LiveState& s) { s.hwErr = "4261412864"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.hwErrors, 0u); }},
    {"ErrorsTooLargeShowNothing",
     [](LiveState& s) { s.hwErr = "4294967296"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.hwErrors, 0u); }},
    {"ModemDisabledEmptiesItsFields",
     [](LiveState& s) { s.modem.state = "0"; },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.modemState, "MODEM DISABLED");
         EXPECT_EQ(v.cpsi, "");
         EXPECT_EQ(v.rssi, "");
         EXPECT_EQ(v.activeProfile, "");
     }},
    {"UnnamedModemStateKeepsItsFields",
     [](LiveState& s) { s.modem.state = "11"; },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.modemState, "???");
         EXPECT_EQ(v.creg, "1");
         EXPECT_FALSE(v.cpsi.isEmpty());
     }},
    {"ModemNumbersThatAreNotBytesShowZero",
     [](LiveState& s) {
         // 300 and -1 fall outside 0 to 255 and show as 0. Without a CPSI field the report is
         // empty.
         s.modem.rssi = "300";
         s.modem.cereg = "-1";
         s.modem.cpsi.reset();
     },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.rssi, "0");
         EXPECT_EQ(v.cereg, "0");
         EXPECT_EQ(v.cgreg, "1");
         EXPECT_EQ(v.cpsi, "");
     }},
    {"NoModemAnswerGreysTheSimLed",
     Unchanged,
     {Fault::NoAnswer().ForWord("mdm")},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.modemState, "");
         EXPECT_EQ(v.activeSim, "");
         // The SIM data comes from the "sim" command and stays. Without the modem's active slot,
         // the LED gets no look.
         EXPECT_EQ(v.sim1.ICCID, "8970199170123456789");
         EXPECT_EQ(v.sim1.led, kNoData);
     }},
    {"SecondSlotActive",
     [](LiveState& s) { s.modem.sim = "2"; },
     {},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.sim1.led, kRed);
         // The emulator's unit has no second SIM by default, so that slot stays empty even while
         // active.
         EXPECT_EQ(v.sim2, kvx::TSimView{});
     }},
    {"SimLinesInAnyOrderAndUnknownSlotsSkipped",
     Unchanged,
     {Fault::Respond(Reply::Ok({"SIM: 2; ICCID: 222; SPN: Beta", "SIM: 3; ICCID: 333", "ICCID: 444",
                                "SIM: 1; IMSI: 111"}))
          .ForWord("sim")},
     [](const kvx::TStateView& v) {
         EXPECT_EQ(v.sim1, (kvx::TSimView{"", "111", "", kGreen}));
         EXPECT_EQ(v.sim2, (kvx::TSimView{"222", "", "Beta", kRed}));
     }},
    {"SimLineWithoutTextsLeavesTheSlotEmpty",
     Unchanged,
     {Fault::Respond(Reply::Ok({"SIM: 1"})).ForWord("sim")},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.sim1, kvx::TSimView{}); }},
    {"RunTimeJustShortOfADay",
     [](LiveState& s) { s.tcnt = "86399999"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.runTime, "23:59:59.999"); }},
    {"RunTimeOfExactlyADay",
     [](LiveState& s) { s.tcnt = "86400000"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.runTime, "1'00:00:00.000"); }},
    {"RunTimeZeroOrMalformedIsEmpty",
     [](LiveState& s) { s.tcnt = "12ms"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.runTime, ""); }},
    {"ClockAsTheUnitWritesIt",
     [](LiveState& s) { s.time = "01.01.2000 00:00:00"; },
     {},
     [](const kvx::TStateView& v) { EXPECT_EQ(v.rtcTime, "01.01.2000 00:00:00"); }},
};

// Each case's name becomes its test name, so names must be unique and valid as identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ShownState, ::testing::ValuesIn(kShownCases),
                         [](const auto& c) { return std::string(c.param.name); });

TEST_F(StatePollTest, UnansweredNopSendsNothingElse) {
    emu.AddFault(Fault::NoAnswer().ForWord("nop"));
    // A poll whose "nop" goes unanswered sends nothing more and gives no records at all.
    EXPECT_FALSE(Poll());
    EXPECT_EQ(emu.ReceivedCommands(), std::vector<std::string>{"nop"});
}

TEST_F(StatePollTest, FailedStepsLeaveTheirMembersClearedAndTheRestGoesOn) {
    for (const char* word : {"io", "adc", "stat", "sim", "time", "tcnt"})
        emu.AddFault(Fault::Fail({"Busy"}).ForWord(word));
    emu.AddFault(Fault::Fail({"Unknown name"}).ForWord("pget"));
    const auto records = Poll();
    ASSERT_TRUE(records);
    // "gnss" and "mdm" were not failed, so their records are still filled in.
    EXPECT_EQ(records->FGNSSState.State, 1);
    EXPECT_EQ(records->FIOState, kvx::TIOState{});
    EXPECT_EQ(records->FHWStatus, kvx::THWStatus{});
    EXPECT_TRUE(records->FMDMStatus.Valid);
    EXPECT_EQ(records->FSIM1Status, kvx::TSIMStatus{});
    EXPECT_EQ(records->FRTCTime, "");
    EXPECT_EQ(records->FTickCount, 0u);
    EXPECT_EQ(records->LogMode, std::nullopt);
    // Failed steps do not stop the poll: all ten commands are still sent.
    EXPECT_EQ(emu.ReceivedCommands().size(), std::size(kvx::kStateCommands));
}

TEST_F(StatePollTest, AnOkAnswerWithoutLinesIsNotAnswered) {
    // An OK with no lines is treated like no answer: the record stays invalid.
    emu.AddFault(Fault::Respond(Reply::Ok()).ForWord("stat"));
    emu.AddFault(Fault::Respond(Reply::Ok()).ForWord("mdm"));
    const auto records = Poll();
    ASSERT_TRUE(records);
    EXPECT_FALSE(records->FHWStatus.Valid);
    EXPECT_FALSE(records->FMDMStatus.Valid);
}

TEST_F(StatePollTest, LogModeThatIsNotAByteIsNotTaken) {
    emu.WithUnit(
        [](kvxemu::UnitModel& unit) { unit.config.live["TRACKER_LOG_MODE"].value = "256"; });
    const auto records = Poll();
    ASSERT_TRUE(records);
    EXPECT_EQ(records->LogMode, std::nullopt);
}

TEST(StateParsers, ModemReportIsTheRestOfTheLineAfterItsMarker) {
    struct Case {
        const char* line;
        const char* cpsi;
    } const cases[] = {
        {"State: 1; CPSI: GSM,Online; extra: 1", "GSM,Online; extra: 1"},
        {"; CPSI: NO SERVICE", "NO SERVICE"},
        {"State: 1; CPSI:NO BLANK", ""},
        {"State: 1", ""},
        {"State: 1; CPSI: ", ""},
    };
    for (const Case& c : cases) {
        kvx::TMDMStatus mdm;
        kvx::ParseMdmAnswer({QString::fromLatin1(c.line)}, mdm);
        EXPECT_EQ(mdm.CPSI, QLatin1String(c.cpsi)) << c.line;
        // The answer is valid even when it has no CPSI field.
        EXPECT_TRUE(mdm.Valid);
    }
}

TEST(StateView, LogModeNames) {
    const std::pair<quint8, const char*> cases[] = {
        {0, ""},
        {1, "Log mode: IMU"},
        {2, "Log mode: MODEM"},
        {3, "Log mode: GNSS"},
        {4, ""},
        {65, "Log mode: MODEM TERMINAL"},
        {66, "Log mode: GNSS TERMINAL"},
        {255, ""},
    };
    for (auto [mode, name] : cases)
        EXPECT_EQ(kvx::LogModeName(mode), QLatin1String(name)) << int(mode);
}

TEST(StateView, RunTime) {
    // Zero yields empty text, and 4294967295 ms, the largest 32-bit count, is 49 days
    // 17:02:47.295.
    EXPECT_EQ(kvx::FormatRunTime(0), "");
    EXPECT_EQ(kvx::FormatRunTime(1), "00:00:00.001");
    EXPECT_EQ(kvx::FormatRunTime(2 * 86400000u + 3 * 3600000u + 4 * 60000u + 5006u),
              "2'03:04:05.006");
    EXPECT_EQ(kvx::FormatRunTime(4294967295u), "49'17:02:47.295");
}

}  // namespace
