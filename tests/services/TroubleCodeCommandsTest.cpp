// Reading and clearing trouble codes and reading the status against the emulated unit, without a
// window.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/TroubleCodeArea.h"
#include "services/TroubleCodeCommands.h"
#include "support/PortChannel.h"

namespace kvx {
namespace {

using kvxemu::Fault;
using kvxemu::Reply;
using kvxemu::TroubleCode;

// Records are 16 bytes each from address 536576 (0x83000, the sector erased below): record 1 reads
// a=536576 and record 3 reads a=536608.
std::string ReadCommand(int n) {
    return "sfrd a=" + std::to_string(536576 + 16 * (n - 1)) + " l=16";
}

// A pattern that matches the command line exactly.
std::string Exactly(const std::string& command) {
    // Anchoring both ends makes a fault hit only the command line given, not a longer line that
    // contains it.
    std::string pattern = "^";
    pattern.append(command).append("$");
    return pattern;
}

// Gives the reads for records 1 to count in the order the reader sends them; a count of 0 gives an
// empty list.
std::vector<std::string> ReadCommands(int count) {
    std::vector<std::string> commands;
    for (int n = 1; n <= count; ++n)
        commands.push_back(ReadCommand(n));
    return commands;
}

// Takes the fields in the order code, arg, data, time, the order TDTCRecord is built from.
TDTCRecord AsRecord(const TroubleCode& c) {
    return {c.code, c.arg, c.data, c.time};
}

class TroubleCodeCommands : public ::testing::Test {
protected:
    // Writes the records into the emulated unit's flash, where the reader finds them through its
    // sfrd commands.
    void Store(const std::vector<TroubleCode>& records) {
        emu.WithUnit(
            [&](kvxemu::UnitModel& unit) { kvxemu::StoreTroubleCodes(unit.flash, records); });
    }

    // Clears what earlier reads left, so each call's checks see only this read; the callback gets
    // each record with its 1-based number.
    TDTCReadResult Read() {
        shown.clear();
        numbers.clear();
        emu.ClearReceived();
        return ReadTroubleCodes(channel, [this](int n, const TDTCRecord& record) {
            numbers.push_back(n);
            shown.push_back(record);
        });
    }

    // Declared before channel, because members are built in declaration order and the channel is
    // opened on the emulator's port path.
    kvxemu::Emulator emu;
    kvxtest::PortChannel channel{emu.CommandPortPath()};
    std::vector<int> numbers;
    std::vector<TDTCRecord> shown;
};

// The first record is already erased, so the list ends after a single read, with no record shown.
TEST_F(TroubleCodeCommands, EmptyAreaReadsOneRecord) {
    const TDTCReadResult result = Read();
    EXPECT_EQ(result.outcome, TDTCReadResult::Empty);
    EXPECT_EQ(result.records, 0);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(emu.ReceivedCommands(), ReadCommands(1));
}

TEST_F(TroubleCodeCommands, ListEndsAtTheFirstErasedRecordOrTheAreaEnd) {
    // 256 records of 16 bytes fill the 4096-byte sector: with 3 stored, four reads are sent; with
    // 256, the min caps the reads at 256, since there is no 257th record.
    for (const int stored : {1, 3, 255, 256}) {
        SCOPED_TRACE(stored);
        // Each pass starts from an erased area, so the records of the pass before cannot add to
        // this one.
        emu.WithUnit([](kvxemu::UnitModel& unit) { unit.flash.EraseSectors(0x83000, 1); });
        const auto records = kvxemu::SampleTroubleCodes(static_cast<std::size_t>(stored));
        Store(records);
        const TDTCReadResult result = Read();
        EXPECT_EQ(result.outcome, TDTCReadResult::Listed);
        EXPECT_EQ(result.records, stored);
        ASSERT_EQ(shown.size(), records.size());
        for (std::size_t i = 0; i < records.size(); ++i) {
            EXPECT_EQ(shown[i], AsRecord(records[i])) << i;
            EXPECT_EQ(numbers[i], static_cast<int>(i) + 1);
        }
        // One read more for the erased record that ends the list, none past the area.
        EXPECT_EQ(emu.ReceivedCommands(), ReadCommands(std::min(stored + 1, 256)));
    }
}

TEST_F(TroubleCodeCommands, MalformedRecordsAreShownAsStored) {
    // A record is listed as long as its read succeeds: impossible date fields and a record that is
    // all ones except for a zero time still end up in the list.
    const std::vector<TroubleCode> records = {
        {.code = 80, .data = 0x00241317, .time = 0x00996099},  // month 13, hour 99
        {.code = 0xFFFFFFFF, .arg = 0xFFFFFFFF, .data = 0xFFFFFFFF, .time = 0},
        {.code = 1234, .arg = 5},
    };
    Store(records);
    const TDTCReadResult result = Read();
    EXPECT_EQ(result.outcome, TDTCReadResult::Listed);
    ASSERT_EQ(shown.size(), 3U);
    EXPECT_EQ(shown[0], AsRecord(records[0]));
    EXPECT_EQ(shown[1], AsRecord(records[1]));
    EXPECT_EQ(shown[2], AsRecord(records[2]));
}

// Every fault strikes the read of record 3: records 1 and 2 stay shown and counted, and record 3
// is reported as failed rather than made up.
TEST_F(TroubleCodeCommands, BadAnswerEndsTheListAtItsRecordWithoutInventingOne) {
    const std::string good = "DATA: 50000000000000001705240002451300";
    const struct {
        const char* name;
        Fault fault;
    } cases[] = {
        {"FAIL", Fault::Fail({"Invalid argument"})},
        {"OK without a line", Fault::Respond(Reply::Ok())},
        {"short", Fault::Respond(Reply::Ok({"DATA: 5000000000000000170524000245"}))},
        {"odd digit count", Fault::Respond(Reply::Ok({good.substr(0, good.size() - 1)}))},
        {"not hexadecimal", Fault::Respond(Reply::Ok({"DATA: 500000000000000017052400024513ZZ"}))},
        {"no colon", Fault::Respond(Reply::Ok({"50000000000000001705240002451300"}))},
        {"colon first", Fault::Respond(Reply::Ok({":50000000000000001705240002451300"}))},
        {"nothing after the colon", Fault::Respond(Reply::Ok({"DATA:"}))},
        {"answer cut off", Fault::CutAfter(20)},
    };
    Store(kvxemu::SampleTroubleCodes(5));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the fault of the previous case, so only the current one applies to this read.
        emu.ClearFaults();
        Fault fault = c.fault;
        emu.AddFault(fault.Matching(Exactly(ReadCommand(3))));
        const TDTCReadResult result = Read();
        EXPECT_EQ(result.outcome, TDTCReadResult::Failed);
        EXPECT_EQ(result.failedRecord, 3);
        EXPECT_EQ(result.records, 2);
        EXPECT_EQ(shown.size(), 2U);
    }
}

// The unit goes away during the answer for record 2, so that record fails after record 1 has been
// shown.
TEST_F(TroubleCodeCommands, UnitGoneMidAnswerFailsItsRecord) {
    Store(kvxemu::SampleTroubleCodes(5));
    emu.AddFault(Fault::VanishMidAnswer(30).Matching(Exactly(ReadCommand(2))));
    const TDTCReadResult result = Read();
    EXPECT_EQ(result.outcome, TDTCReadResult::Failed);
    EXPECT_EQ(result.failedRecord, 2);
    EXPECT_EQ(shown.size(), 1U);
}

// Nothing answers at all, so the first record fails, and only after a wait of roughly three
// seconds.
TEST_F(TroubleCodeCommands, SilentUnitFailsTheFirstRecord) {
    emu.AddFault(Fault::NoAnswer());
    const auto start = std::chrono::steady_clock::now();
    const TDTCReadResult result = Read();
    EXPECT_EQ(result.outcome, TDTCReadResult::Failed);
    EXPECT_EQ(result.failedRecord, 1);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2900));
}

TEST_F(TroubleCodeCommands, ClearErasesTheAreaSector) {
    Store(kvxemu::SampleTroubleCodes(4));
    emu.ClearReceived();
    // The clear is a single erase of the area's sector; afterwards all 4096 bytes read back as
    // 0xFF, and a new read finds the area empty.
    EXPECT_EQ(ClearTroubleCodes(channel), TClearOutcome::Cleared);
    EXPECT_EQ(emu.ReceivedCommands(), std::vector<std::string>{"sfer a=536576 p=5860"});
    const kvxemu::UnitModel unit = emu.Unit();
    EXPECT_EQ(unit.flash.ErasedSectors(), std::vector<std::uint32_t>{0x83000});
    EXPECT_EQ(unit.flash.Read(0x83000, 4096), std::vector<std::uint8_t>(4096, 0xFF));
    EXPECT_EQ(Read().outcome, TDTCReadResult::Empty);
}

// A FAIL answer counts as Refused; a missing answer counts as Unconfirmed, since the unit may or
// may not have erased.
TEST_F(TroubleCodeCommands, ClearTellsARefusalFromALostAnswer) {
    Store(kvxemu::SampleTroubleCodes(2));
    emu.AddFault(Fault::Fail({"Access denied"}).ForWord("sfer"));
    EXPECT_EQ(ClearTroubleCodes(channel), TClearOutcome::Refused);
    emu.AddFault(Fault::NoAnswer().ForWord("sfer"));
    EXPECT_EQ(ClearTroubleCodes(channel), TClearOutcome::Unconfirmed);
    EXPECT_TRUE(emu.Unit().flash.ErasedSectors().empty());
    EXPECT_EQ(Read().records, 2);
    // The unit erases, then the end of its answer is lost: nothing tells it from the above.
    emu.AddFault(Fault::CutAfter(10).ForWord("sfer"));
    EXPECT_EQ(ClearTroubleCodes(channel), TClearOutcome::Unconfirmed);
    EXPECT_EQ(Read().outcome, TDTCReadResult::Empty);
    // Or the unit is unplugged before it has answered.
    emu.AddFault(Fault::VanishMidAnswer().ForWord("sfer"));
    EXPECT_EQ(ClearTroubleCodes(channel), TClearOutcome::Unconfirmed);
    // Two erasures are logged, the cut-off one and this one, so the unit erased before it
    // vanished.
    EXPECT_EQ(emu.Unit().flash.ErasedSectors().size(), 2u);
}

TEST_F(TroubleCodeCommands, StatusAnswers) {
    const struct {
        const char* name;
        std::function<void(kvxemu::UnitModel&)> setup;
        std::optional<Fault> fault;
        std::optional<QStringList> expected;
    } cases[] = {
        {"nothing to report", {}, {}, QStringList{}},
        {"several entries",
         [](kvxemu::UnitModel& u) {
             // Each status entry comes back as one list item, in the order the unit keeps them.
             u.status.entries = {"GNSS antenna: open circuit", "SIM1: not inserted",
                                 "Backup battery: low"};
         },
         {},
         QStringList{"GNSS antenna: open circuit", "SIM1: not inserted", "Backup battery: low"}},
        {"FAIL", [](kvxemu::UnitModel& u) { u.mode = kvxemu::UnitMode::Boot; }, {}, std::nullopt},
        {"silence", {}, Fault::NoAnswer(), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from firmware mode with no entries, so the setup of an earlier case
        // does not carry over.
        emu.WithUnit([&](kvxemu::UnitModel& u) {
            u.mode = kvxemu::UnitMode::Firm;
            u.status.entries.clear();
            if (c.setup)
                c.setup(u);
        });
        if (c.fault)
            emu.AddFault(*c.fault);
        emu.ClearReceived();
        EXPECT_EQ(ReadDeviceStatus(channel), c.expected);
        // Exactly one status command goes out, whether the unit answers, refuses or stays silent,
        // so failures are not retried.
        EXPECT_EQ(emu.ReceivedCommands(), std::vector<std::string>{"status"});
    }
}

}  // namespace
}  // namespace kvx
