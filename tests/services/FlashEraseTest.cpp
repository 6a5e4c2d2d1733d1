// Erasing the serial flash's data area against the emulated unit, and the arithmetic of the erase
// at the capacities a unit could report.
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "services/FlashErase.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvx::EraseOutcome;
using kvxemu::Fault;
using kvxemu::Reply;

namespace {

// Each row gives a line as the unit would answer its flash identification, whether parsing must
// succeed, and the ID and capacity it must yield. ID is read as hexadecimal in either letter case;
// CAP is read only as plain decimal within 32 bits, so "0x800000", 4294967296 and "-1" are all
// refused.
TEST(FlashEraseTest, FlashIdentificationNeedsAHexIdAndADecimalCapacity) {
    const struct {
        const char* line;
        bool ok;
        quint32 id;
        quint32 cap;
    } cases[] = {
        {"ID: EF4017; CAP: 8388608", true, 0xEF4017, 8388608},
        {"ID: ef4017; CAP: 4294967295", true, 0xEF4017, 4294967295u},
        {"CAP: 8388608", false, 0, 0},                 // no ID
        {"ID: XYZ; CAP: 8388608", false, 0, 0},        // ID not hexadecimal
        {"ID: EF4017", false, 0, 0},                   // no CAP
        {"ID: EF4017; CAP: 0x800000", false, 0, 0},    // CAP not decimal
        {"ID: EF4017; CAP: 4294967296", false, 0, 0},  // above 32 bits
        {"ID: EF4017; CAP: -1", false, 0, 0},
        {"", false, 0, 0},
    };
    for (const auto& c : cases) {
        quint32 id = 0;
        quint32 cap = 0;
        // id and cap start at zero and are checked only on success, so what the parser leaves in
        // them after a refusal is left open.
        EXPECT_EQ(kvx::ParseFlashID(QString::fromLatin1(c.line), id, cap), c.ok) << c.line;
        if (c.ok) {
            EXPECT_EQ(id, c.id) << c.line;
            EXPECT_EQ(cap, c.cap) << c.line;
        }
    }
}

// The rows fit a count of ceil((capacity − 0x82000) / 4096) erases starting at 0x82000: 0x82001
// needs one, 0x83001 two, and 8 MiB gives (8388608 − 532480) / 4096 = 1918, the last at 8388608 −
// 4096. At or below 0x82000 nothing is erased.
TEST(FlashEraseTest, PlanStaysInsideTheFlashAtEveryCapacity) {
    const struct {
        quint32 capacity;
        quint64 count;
        quint32 last;
    } cases[] = {
        {0, 0, 0},
        {0x82000, 0, 0},
        {0x82001, 1, 0x82000},
        {0x83000, 1, 0x82000},
        {0x83001, 2, 0x83000},
        {8u << 20, 1918, (8u << 20) - 4096},
        // The largest capacity a unit can report: about a million commands, the last one
        // starting below the capacity, and no percentage wrapping on the way.
        {0xFFFFFFFFu, 1048446, 0xFFFFF000u},
    };
    for (const auto& c : cases) {
        const kvx::ErasePlan plan(c.capacity);
        ASSERT_EQ(plan.Count(), c.count) << c.capacity;
        // An empty plan has no addresses or percentages to check.
        if (c.count == 0)
            continue;
        // The last command must still start below the capacity, which for 0xFFFFFFFF means 0x82000
        // + 1048445 × 4096 = 0xFFFFF000 without wrapping.
        EXPECT_EQ(plan.Address(0), 0x82000u);
        EXPECT_EQ(plan.Address(c.count - 1), c.last) << c.capacity;
        EXPECT_LT(plan.Address(c.count - 1), c.capacity);
        EXPECT_EQ(plan.Percent(c.count - 1), 100) << c.capacity;
        int previous = 0;
        // The set drops duplicates, so a one-command plan samples only index 0; otherwise the
        // second-to-last index is included to check the step into 100.
        const std::set<quint64> samples{0, c.count / 3, c.count / 2, c.count - 1 - (c.count > 1),
                                        c.count - 1};
        // std::set yields the samples in ascending order, so the percentages must never fall along
        // them.
        for (const quint64 i : samples) {
            const int percent = plan.Percent(i);
            EXPECT_GE(percent, previous) << c.capacity << " at " << i;
            EXPECT_LE(percent, 100);
            previous = percent;
        }
    }
    // The start address 0x82000 appears in decimal in the command text.
    EXPECT_EQ(kvx::ErasePlan(8u << 20).Command(0), "sfer a=532480 p=5860");
}

// Runs the erase over a port channel opened on the emulator, recording whether the start callback
// fired and every percentage the progress callback reported.
class EraseAgainstUnit : public ::testing::Test {
protected:
    EraseOutcome Erase() {
        kvxtest::PortChannel channel(emu.CommandPortPath());
        return kvx::EraseDataArea(channel, {.started = [this] { started = true; },
                                            .moved = [this](int p) { percents.push_back(p); }});
    }
    // rfind at position 0 is a prefix test, so only commands beginning with "sfer " are kept, in
    // the order the emulator received them.
    std::vector<std::string> EraseCommands() const {
        std::vector<std::string> erases;
        for (const std::string& line : emu.ReceivedCommands()) {
            if (line.rfind("sfer ", 0) == 0)
                erases.push_back(line);
        }
        return erases;
    }
    // Sets the size of the emulated flash, which the unit's identification answer then reports.
    void SetCapacity(quint32 capacity) {
        emu.WithUnit([capacity](kvxemu::UnitModel& unit) { unit.flash.SetCapacity(capacity); });
    }

    kvxemu::Emulator emu;
    bool started = false;
    std::vector<int> percents;
};

// A full 8 MiB erase sends 1918 commands from 532480 (0x82000) to 8384512, and the emulated flash
// records each 4096-byte sector exactly once, in ascending order.
TEST_F(EraseAgainstUnit, EightMebibytesTakeEverySectorOfTheDataArea) {
    SetCapacity(8u << 20);
    EXPECT_EQ(Erase(), EraseOutcome::Done);
    EXPECT_TRUE(started);
    const std::vector<std::string> erases = EraseCommands();
    ASSERT_EQ(erases.size(), 1918u);
    EXPECT_EQ(erases.front(), "sfer a=532480 p=5860");
    EXPECT_EQ(erases.back(), "sfer a=8384512 p=5860");
    const std::vector<std::uint32_t> sectors = emu.Unit().flash.ErasedSectors();
    ASSERT_EQ(sectors.size(), 1918u);
    for (std::size_t i = 0; i < sectors.size(); ++i)
        ASSERT_EQ(sectors[i], 0x82000u + i * 4096) << i;
    // Every whole percentage once, in order, ending at 100.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    // adjacent_find returning end means no value repeats back to back; together with the sorted
    // check, each percentage is reported once.
    EXPECT_EQ(std::adjacent_find(percents.begin(), percents.end()), percents.end());
}

// A capacity of 0 is no valid answer (NoCapacity), while 0x82000 or less is a valid flash with
// nothing past it (NoDataArea); one byte more gives one erase and a single 100 percent report.
TEST_F(EraseAgainstUnit, CapacityDecidesWhatIsErased) {
    const struct {
        quint32 capacity;
        EraseOutcome outcome;
        std::vector<std::string> erases;
    } cases[] = {
        {0x82001, EraseOutcome::Done, {"sfer a=532480 p=5860"}},
        {0x82000, EraseOutcome::NoDataArea, {}},
        {0x81000, EraseOutcome::NoDataArea, {}},
        {0, EraseOutcome::NoCapacity, {}},
    };
    for (const auto& c : cases) {
        // The emulated flash cannot be smaller than a sector; the answer says what it holds.
        emu.AddFault(Fault::Respond(Reply::Ok({"ID: EF4017; CAP: " + std::to_string(c.capacity)}))
                         .ForWord("sfid"));
        // Clearing received commands and percentages between rows keeps each row's expectations
        // its own.
        emu.ClearReceived();
        percents.clear();
        EXPECT_EQ(Erase(), c.outcome) << c.capacity;
        EXPECT_EQ(EraseCommands(), c.erases) << c.capacity;
        if (c.outcome == EraseOutcome::Done)
            EXPECT_EQ(percents, std::vector<int>{100});
        else
            EXPECT_TRUE(percents.empty());
    }
}

// Each of these answers, malformed, out of range, empty or failed, must stop the erase before the
// start callback and before any sfer command.
TEST_F(EraseAgainstUnit, UnreadableFlashIdentificationErasesNothing) {
    const std::vector<Fault> faults = {
        Fault::Respond(Reply::Ok({"CAP: 8388608"})).ForWord("sfid"),
        Fault::Respond(Reply::Ok({"ID: G1; CAP: 8388608"})).ForWord("sfid"),
        Fault::Respond(Reply::Ok({"ID: EF4017; CAP: 4294967296"})).ForWord("sfid"),
        Fault::Respond(Reply::Ok({"ID: EF4017; CAP: 99999999999999999999"})).ForWord("sfid"),
        Fault::Respond(Reply::Ok()).ForWord("sfid"),
        Fault::Fail({"Error"}).ForWord("sfid"),
    };
    for (const Fault& fault : faults) {
        emu.AddFault(fault);
        emu.ClearReceived();
        EXPECT_EQ(Erase(), EraseOutcome::NoCapacity);
        EXPECT_FALSE(started);
        EXPECT_TRUE(EraseCommands().empty());
    }
}

// 0x90000 gives 14 sectors; the third, at 540672 (0x84000), is refused, so three commands go out,
// only the first two sectors count as erased and nothing follows.
TEST_F(EraseAgainstUnit, FirstRefusedSectorStopsTheErase) {
    SetCapacity(0x90000);
    emu.AddFault(Fault::Fail({"Error"}).Matching("^sfer a=540672 "));
    EXPECT_EQ(Erase(), EraseOutcome::Failed);
    EXPECT_EQ(EraseCommands(),
              (std::vector<std::string>{"sfer a=532480 p=5860", "sfer a=536576 p=5860",
                                        "sfer a=540672 p=5860"}));
    EXPECT_EQ(emu.Unit().flash.ErasedSectors(), (std::vector<std::uint32_t>{0x82000, 0x83000}));
}

// The unit vanishing while answering the third command ends the erase as Failed with nothing sent
// after it.
TEST_F(EraseAgainstUnit, UnitUnpluggedMidEraseEndsItAsFailed) {
    SetCapacity(0x90000);
    emu.AddFault(Fault::VanishMidAnswer().Matching("^sfer a=540672 "));
    EXPECT_EQ(Erase(), EraseOutcome::Failed);
    EXPECT_EQ(EraseCommands().size(), 3u);
}

}  // namespace
