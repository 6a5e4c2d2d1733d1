// The modem information request and the restart sequence against the emulated unit.
#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include "emulator/Emulator.h"
#include "services/ModemInfo.h"
#include "services/Restart.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;

namespace {

// The emulator's default unit supplies the IMEI and ICCID; IMSI is overridden to show the value is
// passed through as text.
TEST(ModemInfoTest, ReadsTheThreeValuesAsTheUnitGivesThem) {
    kvxemu::Emulator emu;
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.params["IMSI"] = "25099 x"; });
    kvxtest::PortChannel channel(emu.CommandPortPath());
    const kvx::ModemInfo info = kvx::ReadModemInfo(channel);
    EXPECT_EQ(info.IMEI, "356938035643809");
    EXPECT_EQ(info.ICCID, "8970199170123456789");
    EXPECT_EQ(info.IMSI, "25099 x");  // taken as text, digits unchecked
}

TEST(ModemInfoTest, MissingValueShowsQuestionMarksAndUnansweredStaysEmpty) {
    kvxemu::Emulator emu;
    emu.AddFault(Fault::Respond(Reply::Ok({"Name: ICCID"})).ForParams({"ICCID"}));
    emu.AddFault(Fault::Fail({"Unknown name"}).ForParams({"IMSI"}));
    kvxtest::PortChannel channel(emu.CommandPortPath());
    const kvx::ModemInfo info = kvx::ReadModemInfo(channel);
    EXPECT_EQ(info.IMEI, "356938035643809");
    EXPECT_EQ(info.ICCID, "???");
    EXPECT_EQ(info.IMSI, "");
}

// With the unit in boot mode all three fields stay empty.
TEST(ModemInfoTest, BootLoaderGivesNothing) {
    kvxemu::Emulator emu;
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.mode = kvxemu::UnitMode::Boot; });
    kvxtest::PortChannel channel(emu.CommandPortPath());
    const kvx::ModemInfo info = kvx::ReadModemInfo(channel);
    EXPECT_TRUE(info.IMEI.isEmpty() && info.ICCID.isEmpty() && info.IMSI.isEmpty());
}

// The wait callback gets a future fulfilled by the emulator's reappeared hook, so it returns true
// only if the unit comes back within 5 seconds. The restart must call it, send "rst" first and
// leave the unit in firmware mode.
TEST(RestartTest, AcknowledgedRestartWaitsForTheUnitToComeBack) {
    kvxemu::Emulator emu;
    std::promise<void> back;
    emu.SetHooks({.vanished = {}, .reappeared = [&back] { back.set_value(); }});
    kvxtest::PortChannel channel(emu.CommandPortPath());
    bool waited = false;
    const kvx::RestartOutcome outcome = kvx::RestartUnit(channel, [&] {
        waited = true;
        return back.get_future().wait_for(5s) == std::future_status::ready;
    });
    EXPECT_TRUE(waited);
    EXPECT_EQ(outcome, kvx::RestartOutcome::Restarted);
    EXPECT_EQ(emu.ReceivedCommands().front(), "rst");
    EXPECT_EQ(emu.Unit().mode, kvxemu::UnitMode::Firm);
}

// A refused "rst" returns NotAcknowledged without calling the wait callback, and the unit stays
// present.
TEST(RestartTest, UnacknowledgedRestartDoesNotWait) {
    kvxemu::Emulator emu;
    emu.AddFault(Fault::Fail({"Error"}).ForWord("rst"));
    kvxtest::PortChannel channel(emu.CommandPortPath());
    bool waited = false;
    EXPECT_EQ(kvx::RestartUnit(channel,
                               [&] {
                                   waited = true;
                                   return true;
                               }),
              kvx::RestartOutcome::NotAcknowledged);
    EXPECT_FALSE(waited);
    EXPECT_TRUE(emu.Present());
}

TEST(RestartTest, UnitThatDoesNotComeBackIsReported) {
    kvxemu::Emulator emu;
    kvxtest::PortChannel channel(emu.CommandPortPath());
    // A wait callback that returns false, meaning the unit did not come back, turns into NotBack.
    EXPECT_EQ(kvx::RestartUnit(channel, [] { return false; }), kvx::RestartOutcome::NotBack);
}

}  // namespace
