// The emulated unit's own commands, its serial flash and its restart, seen from the tool's end.
#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/Emulator.h"
#include "emulator/SerialFlash.h"
#include "emulator/TestPort.h"
#include "emulator/TroubleCodeArea.h"

namespace kvxemu {
namespace {

using namespace kvxemu::testing;
using Bytes = std::vector<std::uint8_t>;

// Sends one command and reads its whole answer, whether OK or FAIL.
std::string Ask(Port& port, const std::string& command) {
    // Each command goes out as one line ended by a newline, the same framing the expected answers
    // assume.
    port.Send(command + "\n");
    std::string text;
    // The deadline covers the whole answer, not each read, so a unit that never finishes costs at
    // most about five seconds.
    const auto deadline = Clock::now() + 5s;
    // The loop stops only on a complete OK or FAIL trailer; on timeout the partial text is
    // returned as is, so the caller's comparison fails and shows what did arrive.
    while (!text.ends_with("\n* OK\n") && !text.ends_with("\n* FAIL\n") &&
           Clock::now() < deadline) {
        // Each read waits at most 100 ms and may return nothing; chunks are appended until the
        // trailer appears.
        text += port.ReadChunk(100ms);
    }
    return text;
}

// Its signature matches `Case::setup`, so it is passed directly as a setup in the tables below.
void InBoot(UnitModel& unit) {
    unit.mode = UnitMode::Boot;
}

// The first trouble-code record as the flash holds it: code 80, arg 0x01020304, 2024-05-17,
// 13:45:09, each word little-endian.
void WithTroubleCode(UnitModel& unit) {
    // The stored record spells out as kTroubleCodeHex: 80 is 0x50 → 50000000, the arg → 04030201,
    // the BCD date 0x00240517 → 17052400, the BCD time 0x00134509 → 09451300.
    unit.flash.StoreTroubleCode(0, {.code = 80,
                                    .arg = 0x01020304,
                                    .data = TroubleCode::Date(2024, 5, 17),
                                    .time = TroubleCode::Time(13, 45, 9)});
}
const std::string kTroubleCodeHex = "50000000040302011705240009451300";

// One exchange with a unit that starts from the default model, changed by `setup`.
struct Case {
    // Also used as the SCOPED_TRACE label, so a failing comparison names its case.
    const char* name;
    // May be empty; Run checks it before calling, because calling an empty std::function throws
    // std::bad_function_call.
    std::function<void(UnitModel&)> setup;
    std::string command;
    // The complete answer text, trailer included, compared for exact equality.
    std::string expected;
};

class EmulatorUnitCommands : public ::testing::Test {
protected:
    // Cases share one emulator and one command port; only the unit model is put back before each
    // case.
    void Run(std::span<const Case> cases) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            emu.WithUnit([&](UnitModel& unit) {
                // The whole model is overwritten with a copy of the defaults, so one case's setup
                // cannot leak into the next.
                unit = defaults;
                if (c.setup) {
                    c.setup(unit);
                }
            });
            // The answer is read over the fixture's single port after the model change has been
            // made under WithUnit.
            EXPECT_EQ(Ask(cmd, c.command), c.expected);
        }
    }

    // Value-initialised once and never changed; each case copies from it.
    const UnitModel defaults{};
    // Declared before `cmd` so it is constructed first and CommandPortPath has a port to give;
    // members are destroyed in reverse, closing the port before the emulator goes.
    Emulator emu;
    Port cmd{emu.CommandPortPath()};
};

TEST_F(EmulatorUnitCommands, IdentificationAnswersInBothPrograms) {
    const std::vector<std::string> verified = {"BL: Version: 1.0.5; Image: verified",
                                               "FW: Version: 1.2.345; Image: verified"};
    // Without `rdp` set in the model the "?" answer has no RDP field; once set, even to 0, it is
    // appended.
    const Case cases[] = {
        {"hardware without RDP", {}, "?", OkAnswer("?", {"KVX7; HWVER: 1.2; HWID: 7"})},
        {"hardware with RDP 0", [](UnitModel& u) { u.identity.rdp = 0; }, "?",
         OkAnswer("?", {"KVX7; HWVER: 1.2; HWID: 7; RDP: 0"})},
        {"other hardware in boot",
         [](UnitModel& u) {
             // Boot mode plus a changed identity shows that "?" reports the model's fields in
             // either program.
             InBoot(u);
             u.identity.name = "KVX7-L";
             u.identity.hwVersion = "2.10";
             u.identity.hwId = 65535;
             u.identity.rdp = 2;
         },
         "?", OkAnswer("?", {"KVX7-L; HWVER: 2.10; HWID: 65535; RDP: 2"})},
        {"state in firmware", {}, "state", OkAnswer("state", {"MODE: FIRM"})},
        {"state in boot", InBoot, "state", OkAnswer("state", {"MODE: BOOT"})},
        {"serial number", {}, "sn", OkAnswer("sn", {"SN: 123456"})},
        {"short serial number, unpadded", [](UnitModel& u) { u.identity.serialNumber = 123; }, "sn",
         OkAnswer("sn", {"SN: 123"})},
        {"largest serial number", [](UnitModel& u) { u.identity.serialNumber = UINT64_MAX; }, "sn",
         OkAnswer("sn", {"SN: 18446744073709551615"})},
        {"arguments ignored", {}, "sn x=1", OkAnswer("sn x=1", {"SN: 123456"})},
        {"both images verified", {}, "version", OkAnswer("version", verified)},
        {"both images verified, in boot", InBoot, "version", OkAnswer("version", verified)},
        {"boot loader unsecure, firmware corrupted",
         [](UnitModel& u) {
             // Images that are not verified are shown in parentheses, as these two cases pin down
             // for each program.
             u.identity.blImage = ImageState::Unsecure;
             u.identity.fwImage = ImageState::Corrupted;
         },
         "version",
         OkAnswer("version", {"BL: Version: 1.0.5; Image: (unsecure)",
                              "FW: Version: 1.2.345; Image: (corrupted)"})},
        {"boot loader corrupted, firmware unsecure",
         [](UnitModel& u) {
             u.identity.blImage = ImageState::Corrupted;
             u.identity.fwImage = ImageState::Unsecure;
         },
         "version",
         OkAnswer("version", {"BL: Version: 1.0.5; Image: (corrupted)",
                              "FW: Version: 1.2.345; Image: (unsecure)"})},
        {"older boot loader: firmware line only",
         [](UnitModel& u) {
             // Turning this off drops the BL line entirely and leaves only the firmware line.
             u.identity.versionShowsBootLoader = false;
             u.identity.fwVersion = "1.2";
             u.identity.fwImage = ImageState::Unsecure;
         },
         "version", OkAnswer("version", {"FW: Version: 1.2; Image: (unsecure)"})},
        {"processor id", {}, "mcuid", OkAnswer("mcuid", {"UID: 0123456789ABCDEF01234567"})},
        {"processor id in boot", InBoot, "mcuid",
         OkAnswer("mcuid", {"UID: 0123456789ABCDEF01234567"})},
    };
    Run(cases);
}

TEST_F(EmulatorUnitCommands, FlashReadShowsStoredBytesInStorageOrder) {
    // Sixteen erased bytes read as 0xFF each, which is thirty-two hex 'F' characters.
    const std::string erasedRecord(32, 'F');
    // 536576 is 0x83000, where record 0 lands; 536592 is 16 bytes on, the next record. 536572
    // starts 4 bytes before the area, so it shows four erased bytes and then the first word of the
    // stored code.
    const Case cases[] = {
        {"erased trouble-code area",
         {},
         "sfrd a=536576 l=16",
         OkAnswer("sfrd a=536576 l=16", {"DATA: " + erasedRecord})},
        {"stored trouble code", WithTroubleCode, "sfrd a=536576 l=16",
         OkAnswer("sfrd a=536576 l=16", {"DATA: " + kTroubleCodeHex})},
        {"stored trouble code, in boot",
         [](UnitModel& u) {
             InBoot(u);
             WithTroubleCode(u);
         },
         "sfrd a=536576 l=16", OkAnswer("sfrd a=536576 l=16", {"DATA: " + kTroubleCodeHex})},
        {"record after the last one is erased", WithTroubleCode, "sfrd a=536592 l=16",
         OkAnswer("sfrd a=536592 l=16", {"DATA: " + erasedRecord})},
        {"across the sector boundary before the area", WithTroubleCode, "sfrd a=536572 l=8",
         OkAnswer("sfrd a=536572 l=8", {"DATA: FFFFFFFF50000000"})},
        {"longest read",
         {},
         "sfrd a=0 l=256",
         OkAnswer("sfrd a=0 l=256", {"DATA: " + std::string(512, 'F')})},
        {"last byte of the flash", [](UnitModel& u) { u.flash.Write(0xFFFFF, Bytes{0xA5}); },
         "sfrd a=1048575 l=1", OkAnswer("sfrd a=1048575 l=1", {"DATA: A5"})},
    };
    Run(cases);
}

TEST_F(EmulatorUnitCommands, FlashReadRefusesBadRanges) {
    // Refused because of missing or empty fields, hex, signed or trailing characters, a length of
    // 0 or above 256, ranges touching or crossing the capacity, or values that only look in range
    // after wrapping in 32 or 64 bits.
    const char* const commands[] = {
        "sfrd",
        "sfrd a=0",
        "sfrd l=16",
        "sfrd a= l=16",
        "sfrd a=0x83000 l=16",
        "sfrd a=-1 l=16",
        "sfrd a=536576 l=16x",
        "sfrd a=536576 l=+16",
        "sfrd a=0 l=0",
        "sfrd a=0 l=257",
        "sfrd a=1048576 l=1",               // at the capacity
        "sfrd a=1048560 l=32",              // runs past the capacity
        "sfrd a=4294967296 l=16",           // 2^32: would wrap to address 0 in 32 bits
        "sfrd a=18446744073709551615 l=2",  // address + length wraps to 1
        "sfrd a=18446744073709551600 l=256",
        "sfrd a=18446744073709551616 l=1",  // above 2^64 - 1
    };
    // Each refused command becomes a case of its own, named by its text, against a unit that holds
    // a record, and every one expects the same "Invalid argument" reason.
    std::vector<Case> cases;
    for (const char* command : commands) {
        cases.push_back(
            {command, WithTroubleCode, command, FailAnswer(command, {"Invalid argument"})});
    }
    // A unit with a smaller flash has no trouble-code area to read.
    cases.push_back({"area beyond a small flash",
                     [](UnitModel& u) { u.flash.SetCapacity(0x80000); }, "sfrd a=536576 l=16",
                     FailAnswer("sfrd a=536576 l=16", {"Invalid argument"})});
    Run(cases);
}

TEST_F(EmulatorUnitCommands, ParameterReadsOnlyInTheApplicationFirmware) {
    // Defaults show the model's values; the name after c= must match exactly, an empty name is an
    // unknown name, and a missing c= is an argument error.
    const Case cases[] = {
        {"IMEI",
         {},
         "pget c=IMEI",
         OkAnswer("pget c=IMEI", {"Name: IMEI; Value: 356938035643809"})},
        {"ICCID",
         {},
         "pget c=ICCID",
         OkAnswer("pget c=ICCID", {"Name: ICCID; Value: 8970199170123456789"})},
        {"IMSI",
         {},
         "pget c=IMSI",
         OkAnswer("pget c=IMSI", {"Name: IMSI; Value: 250991234567890"})},
        {"log mode", {}, "pget c=log", OkAnswer("pget c=log", {"Name: log; Value: 0"})},
        {"value from the model", [](UnitModel& u) { u.params["IMEI"] = "490154203237518"; },
         "pget c=IMEI", OkAnswer("pget c=IMEI", {"Name: IMEI; Value: 490154203237518"})},
        {"names are exact in case", {}, "pget c=imei", FailAnswer("pget c=imei", {"Unknown name"})},
        {"unknown name", {}, "pget c=APN", FailAnswer("pget c=APN", {"Unknown name"})},
        {"removed name", [](UnitModel& u) { u.params.erase("IMSI"); }, "pget c=IMSI",
         FailAnswer("pget c=IMSI", {"Unknown name"})},
        {"empty name", {}, "pget c=", FailAnswer("pget c=", {"Unknown name"})},
        {"no name", {}, "pget", FailAnswer("pget", {"Invalid argument"})},
        {"no c=", {}, "pget v=IMEI", FailAnswer("pget v=IMEI", {"Invalid argument"})},
        {"boot loader has no store", InBoot, "pget c=IMEI",
         FailAnswer("pget c=IMEI", {"Unknown command"})},
    };
    Run(cases);
}

TEST_F(EmulatorUnitCommands, ParameterWritesTakeOnlyValuesOfTheParametersForm) {
    // Writes that succeed answer OK with no lines at all.
    const auto ok = [](const std::string& command) { return OkAnswer(command, {}); };
    const auto fail = [](const std::string& command, const char* reason) {
        return FailAnswer(command, {reason});
    };
    // Each value type is tested at its edge: 255 passes and 256 fails for U8, 4294967295 passes
    // and -1 fails for U32, -2147483648 passes and one less fails for I32, 17 characters of text
    // pass and 18 fail.
    const Case cases[] = {
        {"U8 top", {}, "pset c=UNIT_MOUNT_POSITION v=255", ok("pset c=UNIT_MOUNT_POSITION v=255")},
        {"U8 above",
         {},
         "pset c=UNIT_MOUNT_POSITION v=256",
         fail("pset c=UNIT_MOUNT_POSITION v=256", "Invalid value")},
        {"U16 above",
         {},
         "pset c=EGTS_ECALL_CCFT v=65536",
         fail("pset c=EGTS_ECALL_CCFT v=65536", "Invalid value")},
        {"U32 top", {}, "pset c=EGTS_UNIT_ID v=4294967295", ok("pset c=EGTS_UNIT_ID v=4294967295")},
        {"U32 sign",
         {},
         "pset c=EGTS_UNIT_ID v=-1",
         fail("pset c=EGTS_UNIT_ID v=-1", "Invalid value")},
        {"I32 bottom",
         {},
         "pset c=ACCL_CAL_X v=-2147483648",
         ok("pset c=ACCL_CAL_X v=-2147483648")},
        {"I32 below",
         {},
         "pset c=ACCL_CAL_X v=-2147483649",
         fail("pset c=ACCL_CAL_X v=-2147483649", "Invalid value")},
        {"text of 17",
         {},
         "pset c=ECALL_NUMBER v='12345678901234567'",
         ok("pset c=ECALL_NUMBER v='12345678901234567'")},
        {"text of 18",
         {},
         "pset c=ECALL_NUMBER v='123456789012345678'",
         fail("pset c=ECALL_NUMBER v='123456789012345678'", "Invalid value")},
        {"APN",
         {},
         "pset c=EGTS_GPRS_APN v='\"a\",\"b\",\"c\"'",
         ok("pset c=EGTS_GPRS_APN v='\"a\",\"b\",\"c\"'")},
        {"APN of two parts",
         {},
         "pset c=EGTS_GPRS_APN v='\"a\",\"b\"'",
         fail("pset c=EGTS_GPRS_APN v='\"a\",\"b\"'", "Invalid value")},
        {"identity",
         {},
         "pset c=EGTS_UNIT_SERIAL_NUMBER v=1",
         fail("pset c=EGTS_UNIT_SERIAL_NUMBER v=1", "Read only")},
        {"plain parameter", {}, "pset c=log v=2", ok("pset c=log v=2")},
        {"unknown", {}, "pset c=NOPE v=1", fail("pset c=NOPE v=1", "Unknown name")},
        {"no value", {}, "pset c=EGTS_UNIT_ID", fail("pset c=EGTS_UNIT_ID", "Invalid argument")},
        {"boot loader", InBoot, "pset c=EGTS_UNIT_ID v=1",
         fail("pset c=EGTS_UNIT_ID v=1", "Unknown command")},
        {"save", {}, "psave v", ok("psave v")},
        {"load", {}, "pload", ok("pload")},
        {"no save in the boot loader", InBoot, "psave v", fail("psave v", "Unknown command")},
    };
    Run(cases);
}

TEST_F(EmulatorUnitCommands, LiveStateOnlyInTheApplicationFirmware) {
    // Live-state commands print only fields the model holds; an absent optional is left out rather
    // than shown empty.
    const Case cases[] = {
        {"io", {}, "io", OkAnswer("io", {"SOS: 0; DOF: 0; DIN: 1; IGN: 1"})},
        {"absent fields are left out",
         [](UnitModel& u) {
             // Clearing vext removes VEXT from the line, and temp is printed exactly as the model
             // stores it.
             u.live.adc.vext.reset();
             u.live.adc.temp = "-5C";
         },
         "adc", OkAnswer("adc", {"VBAT: 4.05V; VIN1: 0.02V; TEMP: -5C"})},
        {"no fix",
         [](UnitModel& u) { u.live.gnss = {"1", {}, {}, "V", {}, {}, {}, {}, "0", {}, {}}; },
         "gnss", OkAnswer("gnss", {"State: 1; Status: V; Sat: 0"})},
        {"one line per inserted SIM",
         [](UnitModel& u) {
             // A second inserted SIM gets its own line; its empty fourth field leaves SPN out.
             u.live.sim2 = {true, "2", "3", {}};
         },
         "sim",
         OkAnswer("sim", {"SIM: 1; ICCID: 8970199170123456789; IMSI: 250991234567890; SPN: MegaFon",
                          "SIM: 2; ICCID: 2; IMSI: 3"})},
        {"no SIM", [](UnitModel& u) { u.live.sim1.inserted = false; }, "sim", OkAnswer("sim", {})},
        {"run time", {}, "tcnt", OkAnswer("tcnt", {"TCNT: 93784006"})},
        {"boot loader has no state", InBoot, "mdm", FailAnswer("mdm", {"Unknown command"})},
    };
    Run(cases);
}

TEST_F(EmulatorUnitCommands, ParametersAreSetSavedAndLoadedBack) {
    // Reads the stored value straight from the model under WithUnit, which returns the lambda's
    // result; the dereference assumes the name exists.
    const auto value = [&](const char* name) {
        return emu.WithUnit([&](UnitModel& u) { return *u.config.Value(name); });
    };
    EXPECT_EQ(value("EGTS_GPRS_APN"), "\"era\",\"\",\"\"");
    // The software-version parameter matches the firmware version that "version" reports by
    // default.
    EXPECT_EQ(
        Ask(cmd, "pget c=EGTS_UNIT_SW_VERSION"),
        OkAnswer("pget c=EGTS_UNIT_SW_VERSION", {"Name: EGTS_UNIT_SW_VERSION; Value: 1.2.345"}));
    // The Ask answers here are ignored; only the model is checked. The single quotes are not part
    // of the stored value.
    Ask(cmd, "pset c=ECALL_NUMBER v='911'");
    EXPECT_EQ(value("ECALL_NUMBER"), "911");
    // psave takes a copy of the current values, which the later pload brings back over the change
    // made in between.
    Ask(cmd, "psave v");
    Ask(cmd, "pset c=ECALL_NUMBER v='01'");
    EXPECT_EQ(value("ECALL_NUMBER"), "01");
    Ask(cmd, "pload");
    EXPECT_EQ(value("ECALL_NUMBER"), "911");
    // saves*10 + loads equal to 11 means exactly one save and one load, as long as each count
    // stays below ten.
    EXPECT_EQ(emu.WithUnit([](UnitModel& u) { return u.config.saves * 10 + u.config.loads; }), 11);
}

TEST_F(EmulatorUnitCommands, FlashIdentifyEraseAndProgram) {
    // Leaves data in the sector that the first erase case clears; only the answer is compared.
    const auto written = [](UnitModel& u) { u.flash.Write(0x83000, Bytes{0x12, 0x34}); };
    const Case cases[] = {
        {"identification and capacity", {}, "sfid", OkAnswer("sfid", {"ID: EF4017; CAP: 1048576"})},
        {"in boot too", InBoot, "sfid", OkAnswer("sfid", {"ID: EF4017; CAP: 1048576"})},
        {"erase one sector", written, "sfer a=536576 p=5860", OkAnswer("sfer a=536576 p=5860")},
        {"erase several", {}, "sfer a=0 c=128 p=5860", OkAnswer("sfer a=0 c=128 p=5860")},
        {"program", {}, "sfwr a=384 p=5860 d=0A0b", OkAnswer("sfwr a=384 p=5860 d=0A0b")},
    };
    Run(cases);

    // Each needs access code 5860 and must name a sector's start, stay within the capacity, have a
    // sector count above zero and carry a whole number of hex bytes.
    const char* const refused[] = {
        "sfer a=536576",                 // no access code
        "sfer a=536576 p=1234",          // a wrong one
        "sfwr a=0 d=00",                 //
        "sfer a=536577 p=5860",          // not a sector's start
        "sfer a=1048576 p=5860",         // at the capacity
        "sfer a=1044480 c=2 p=5860",     // runs past it
        "sfer a=0 c=0 p=5860",           //
        "sfwr a=0 p=5860 d=",            // nothing to write
        "sfwr a=0 p=5860 d=ABC",         // half a byte
        "sfwr a=0 p=5860 d=GG",          //
        "sfwr a=1048575 p=5860 d=0000",  // past the end
    };
    for (const char* command : refused) {
        SCOPED_TRACE(command);
        const std::string answer = Ask(cmd, command);
        // Only the trailer is checked here, not the reason line.
        EXPECT_TRUE(answer.ends_with("\n* FAIL\n")) << answer;
    }
    // 1026 hex digits are 513 bytes, and that write is refused.
    EXPECT_EQ(Ask(cmd, "sfwr a=0 p=5860 d=" + std::string(1026, '0')).ends_with("* FAIL\n"), true);
}

TEST_F(EmulatorUnitCommands, ProgrammingOnlyClearsBitsAndEraseSetsThemAgain) {
    // Writing through the model sets the byte directly and is not an erase.
    emu.WithUnit([](UnitModel& u) { u.flash.Write(0x1000, Bytes{0xF0}); });
    // Programming only clears bits: 0xF0 AND 0x3C gives 0x30.
    Ask(cmd, "sfwr a=4096 p=5860 d=3C");
    EXPECT_EQ(emu.Unit().flash.Read(0x1000, 1), Bytes{0x30});
    // Erasing the sector at 4096 sets its bytes back to 0xFF, so the same program step now yields
    // exactly 0x3C.
    Ask(cmd, "sfer a=4096 p=5860");
    EXPECT_EQ(emu.Unit().flash.Read(0x1000, 1), Bytes{0xFF});
    Ask(cmd, "sfwr a=4096 p=5860 d=3C");
    EXPECT_EQ(emu.Unit().flash.Read(0x1000, 1), Bytes{0x3C});
    // Only the command erase is recorded; the direct model write above adds nothing to this list.
    EXPECT_EQ(emu.Unit().flash.ErasedSectors(), std::vector<std::uint32_t>{0x1000});
}

TEST_F(EmulatorUnitCommands, StatusListsTheChosenEntriesInTheApplicationFirmware) {
    // The lines are captured by value, so the vector lives inside the setup stored in the Case and
    // outlives this call.
    const auto entries = [](std::vector<std::string> lines) {
        return [lines](UnitModel& u) { u.status.entries = lines; };
    };
    const Case cases[] = {
        {"nothing to report", {}, "status", OkAnswer("status", {})},
        {"several entries", entries({"GNSS antenna open", "SIM1 not inserted"}), "status",
         OkAnswer("status", {"GNSS antenna open", "SIM1 not inserted"})},
        {"boot loader does not know it",
         [](UnitModel& u) {
             InBoot(u);
             u.status.entries = {"GNSS antenna open"};
         },
         "status", FailAnswer("status", {"Unknown command"})},
    };
    Run(cases);
}

TEST(EmulatorTroubleCodeArea, FillsFromTheFirstRecordAndKeepsWhatFollows) {
    SerialFlash flash;
    // Record 2 is written first so that the later two-record store can show it leaves records past
    // its own count untouched.
    flash.StoreTroubleCode(2, {.code = 99});
    const std::vector<TroubleCode> records = {{.code = 80}, {.code = 0xFFFFFFFF, .data = 0x13}};
    StoreTroubleCodes(flash, records);
    // Record 1 shows the 16-byte layout: code at offset 0, arg at 4, data at 8 and time at 12,
    // each little-endian.
    EXPECT_EQ(flash.Read(SerialFlash::kTroubleCodeArea, 8), (Bytes{80, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(flash.Read(SerialFlash::kTroubleCodeArea + 16, 12),
              (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0x13, 0, 0, 0}));
    EXPECT_EQ(flash.Read(SerialFlash::kTroubleCodeArea + 32, 4), (Bytes{99, 0, 0, 0}));

    // 256 records fill the area; the last sits 255*16 bytes from its start.
    const auto full = SampleTroubleCodes(256);
    StoreTroubleCodes(flash, full);
    EXPECT_EQ(flash.Read(SerialFlash::kTroubleCodeArea + 255 * 16, 4),
              (Bytes{static_cast<std::uint8_t>(full[255].code), 0, 0, 0}));
    // One record more than the area holds throws std::out_of_range, and so does asking for 257
    // sample records.
    EXPECT_THROW(StoreTroubleCodes(flash, std::vector<TroubleCode>(257)), std::out_of_range);
    EXPECT_THROW(SampleTroubleCodes(257), std::out_of_range);
}

TEST(EmulatorSerialFlash, ReadsBackWritesAcrossSectorsAndErasedElsewhere) {
    constexpr std::uint32_t kSector = SerialFlash::kSectorSize;
    SerialFlash flash;
    EXPECT_EQ(flash.Capacity(), 0x100000U);
    // Six bytes from kSector-3 span the sector boundary.
    flash.Write(kSector - 3, Bytes{1, 2, 3, 4, 5, 6});
    flash.Write(kSector - 2, Bytes{0});  // into sectors that exist: the rest stays as written
    // Bytes either side of what was written read as erased 0xFF.
    EXPECT_EQ(flash.Read(kSector - 4, 8), (Bytes{0xFF, 1, 0, 3, 4, 5, 6, 0xFF}));
    EXPECT_EQ(flash.Read(0, 2), (Bytes{0xFF, 0xFF}));
    EXPECT_EQ(flash.Read(2 * kSector - 1, 2), (Bytes{0xFF, 0xFF}));
    // A zero-length read exactly at the capacity is allowed and returns nothing.
    EXPECT_TRUE(flash.Read(flash.Capacity(), 0).empty());

    // A time of 0xFFFFFFFF stores as four 0xFF bytes, which read back like erased flash.
    flash.StoreTroubleCode(255, {.code = 6, .arg = 0xA1B2C3D4, .data = 0, .time = 0xFFFFFFFF});
    const std::uint32_t last = SerialFlash::kTroubleCodeArea + 255 * 16;
    // 18 bytes cover the erased byte before the last record, its 16 bytes, and the erased byte
    // just past the area.
    EXPECT_EQ(flash.Read(last - 1, 18), (Bytes{0xFF, 6, 0, 0, 0, 0xD4, 0xC3, 0xB2, 0xA1, 0, 0, 0, 0,
                                               0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(EmulatorSerialFlash, RefusesEverythingOutsideTheFlash) {
    // A 0x2000-byte flash is too small to contain the trouble-code area at all.
    SerialFlash flash(0x2000);
    const std::vector<std::pair<const char*, std::function<void()>>> cases = {
        {"read at the capacity", [&] { flash.Read(0x2000, 1); }},
        {"read past the capacity", [&] { flash.Read(0x1FFF, 2); }},
        {"read longer than the flash", [&] { flash.Read(0, 0x2001); }},
        {"read at the top of the address range", [&] { flash.Read(0xFFFFFFFF, 1); }},
        {"write at the capacity", [&] { flash.Write(0x2000, Bytes{1}); }},
        {"write past the capacity",
         [&] {
             flash.Write(0x1FFF, Bytes{1, 2});
         }},
        {"trouble code beyond a small flash", [&] { flash.StoreTroubleCode(0, {}); }},
        {"trouble code index 256", [] { SerialFlash{}.StoreTroubleCode(256, {}); }},
    };
    for (const auto& [name, action] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(action(), std::out_of_range);
    }
    // A refused write leaves no partial bytes behind.
    EXPECT_EQ(flash.Read(0x1FFF, 1), Bytes{0xFF});
}

TEST(EmulatorSerialFlash, SmallerCapacityForgetsWhatLayBeyond) {
    constexpr std::uint32_t kSector = SerialFlash::kSectorSize;
    SerialFlash flash;
    flash.Write(kSector - 2, Bytes{1, 2, 3, 4});
    flash.Write(5 * kSector, Bytes{7});

    // Shrinking keeps bytes below the new capacity only: here kSector-2 survives and kSector-1 is
    // forgotten.
    flash.SetCapacity(kSector - 1);  // inside the first sector
    EXPECT_EQ(flash.Capacity(), kSector - 1);
    EXPECT_THROW(flash.Read(kSector - 2, 2), std::out_of_range);
    flash.SetCapacity(0x100000);
    // After growing back, forgotten bytes read as erased, including the one written five sectors
    // up.
    EXPECT_EQ(flash.Read(kSector - 2, 4), (Bytes{1, 0xFF, 0xFF, 0xFF}));
    EXPECT_EQ(flash.Read(5 * kSector, 1), Bytes{0xFF});

    flash.Write(kSector - 1, Bytes{8, 9});
    // With the capacity on a sector boundary, kSector-1 keeps 8 while the byte at kSector, 9, is
    // lost.
    flash.SetCapacity(kSector);  // on a sector boundary
    flash.SetCapacity(0x100000);
    EXPECT_EQ(flash.Read(kSector - 2, 3), (Bytes{1, 8, 0xFF}));

    // Growing forgets nothing, up to the largest capacity there is.
    flash.SetCapacity(0xFFFFFFFF);
    EXPECT_EQ(flash.Read(kSector - 2, 2), (Bytes{1, 8}));
    // 0xFFFFFFFE is the last address under the 0xFFFFFFFF capacity.
    flash.Write(0xFFFFFFFE, Bytes{0x5A});
    EXPECT_EQ(flash.Read(0xFFFFFFFE, 1), Bytes{0x5A});
}

TEST(EmulatorSerialFlash, TroubleCodeDateAndTimeAreBcd) {
    // Date packs the year past 2000, the month and the day as two BCD digits each, in 0x00YYMMDD.
    EXPECT_EQ(TroubleCode::Date(2024, 5, 17), 0x00240517U);
    EXPECT_EQ(TroubleCode::Date(2000, 1, 1), 0x00000101U);
    EXPECT_EQ(TroubleCode::Date(2099, 12, 31), 0x00991231U);
    EXPECT_EQ(TroubleCode::Time(0, 0, 0), 0U);
    // Time packs hour, minute and second as two BCD digits each, in 0x00HHMMSS.
    EXPECT_EQ(TroubleCode::Time(9, 5, 7), 0x00090507U);
    EXPECT_EQ(TroubleCode::Time(23, 59, 59), 0x00235959U);

    // Years must fall within 2000–2099, months 1–12, days 1–31, hours 0–23, and minutes and
    // seconds 0–59; each value just outside throws std::out_of_range.
    const std::vector<std::pair<const char*, std::function<void()>>> refused = {
        {"year 1999", [] { TroubleCode::Date(1999, 12, 31); }},
        {"year 2100", [] { TroubleCode::Date(2100, 1, 1); }},
        {"month 0", [] { TroubleCode::Date(2024, 0, 1); }},
        {"month 13", [] { TroubleCode::Date(2024, 13, 1); }},
        {"day 0", [] { TroubleCode::Date(2024, 1, 0); }},
        {"day 32", [] { TroubleCode::Date(2024, 1, 32); }},
        {"hour -1", [] { TroubleCode::Time(-1, 0, 0); }},
        {"hour 24", [] { TroubleCode::Time(24, 0, 0); }},
        {"minute 60", [] { TroubleCode::Time(0, 60, 0); }},
        {"second 60", [] { TroubleCode::Time(0, 0, 60); }},
    };
    for (const auto& [name, action] : refused) {
        SCOPED_TRACE(name);
        EXPECT_THROW(action(), std::out_of_range);
    }
}

// Records what the hooks see. The emulator is declared last so that it, and any hook still
// running on its thread, is gone before the records are.
class EmulatorRestart : public ::testing::Test {
protected:
    struct Notice {
        // Which thread ran the hook, to tell a synchronous call from one made on the emulator's
        // own thread.
        std::thread::id thread;
        Clock::time_point at;
        bool present = false;  // as the hook saw it, calling back into the emulator
    };

    EmulatorRestart() {
        // The first hook runs when the unit vanishes and the second when it reappears; both
        // capture `this`.
        emu.SetHooks({[this] { Record(vanished); }, [this] { Record(reappeared); }});
    }

    void Record(std::vector<Notice>& notices) {
        // Present() is called before taking `mu`, so a hook never holds the fixture's lock while
        // calling into the emulator.
        Notice notice{std::this_thread::get_id(), Clock::now(), emu.Present()};
        {
            std::lock_guard lock(mu);
            notices.push_back(notice);
        }
        // Notified after the lock is released, waking any WaitForReturns.
        changed.notify_all();
    }

    // Waits until the unit has come back `count` times in all.
    bool WaitForReturns(std::size_t count, milliseconds timeout = 10000ms) {
        std::unique_lock lock(mu);
        // The count is the total number of returns since construction, so callers pass the running
        // total they expect.
        return changed.wait_for(lock, timeout, [&] { return reappeared.size() >= count; });
    }

    std::vector<Notice> Vanished() {
        std::lock_guard lock(mu);
        // Returns a copy under the lock, so the test can index it while hooks keep appending.
        return vanished;
    }
    std::vector<Notice> Reappeared() {
        std::lock_guard lock(mu);
        return reappeared;
    }

    std::string State() {
        // A fresh port each time, since a restart can change the port path.
        Port port(emu.CommandPortPath());
        return Ask(port, "state");
    }

    std::mutex mu;
    std::condition_variable changed;
    std::vector<Notice> vanished;
    std::vector<Notice> reappeared;
    Emulator emu;
};

TEST_F(EmulatorRestart, VanishesAtOnceAndReturnsWithNewPortsAfterItsTime) {
    Port cmd(emu.CommandPortPath());
    Port log(emu.LogPortPath());
    EXPECT_EQ(Ask(cmd, "nop"), OkAnswer("nop"));

    const auto start = Clock::now();
    // The vanish happens inside this call: its hook runs on the test thread, sees the unit absent,
    // and both port paths are empty right after it.
    emu.Restart(300ms);
    EXPECT_FALSE(emu.Present());
    EXPECT_EQ(emu.CommandPortPath(), "");
    EXPECT_EQ(emu.LogPortPath(), "");
    ASSERT_EQ(Vanished().size(), 1U);
    EXPECT_EQ(Vanished()[0].thread, std::this_thread::get_id());
    EXPECT_FALSE(Vanished()[0].present);
    // Open ports opened before the restart see a hang-up rather than just going quiet.
    EXPECT_TRUE(cmd.Poll(POLLIN, 5000ms) & POLLHUP);
    EXPECT_TRUE(log.Poll(POLLIN, 5000ms) & POLLHUP);

    ASSERT_TRUE(WaitForReturns(1));
    const Notice back = Reappeared()[0];
    // The return comes on another thread, no sooner than the requested 300 ms.
    EXPECT_GE(back.at - start, 300ms);
    EXPECT_NE(back.thread, std::this_thread::get_id());
    EXPECT_TRUE(back.present);
    // Coming back does not fire the vanish hook again.
    EXPECT_EQ(Vanished().size(), 1U);

    // The old ports are gone; the new paths are opened afresh.
    Port cmdAgain(emu.CommandPortPath());
    EXPECT_EQ(Ask(cmdAgain, "state"), OkAnswer("state", {"MODE: FIRM"}));
    Port logAgain(emu.LogPortPath());
    emu.WriteLog("back");
    // Log text comes out with a "\r\n" line end.
    EXPECT_EQ(logAgain.ReadUntil("\r\n"), "back\r\n");
}

TEST_F(EmulatorRestart, RestartCommandAnswersThenVanishesAndReturns) {
    const struct {
        const char* command;
        const char* mode;
    } cases[] = {{"rst", "MODE: FIRM"}, {"rst m=boot", "MODE: BOOT"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Taken before the command so the wait below asks for exactly one more return.
        const std::size_t returns = Reappeared().size();
        Port cmd(emu.CommandPortPath());
        // rst answers OK before the port hangs up.
        EXPECT_EQ(Ask(cmd, c.command), OkAnswer(c.command));
        EXPECT_TRUE(cmd.Poll(POLLIN, 5000ms) & POLLHUP);
        ASSERT_TRUE(WaitForReturns(returns + 1));
        EXPECT_EQ(State(), OkAnswer("state", {c.mode}));
    }
    Port cmd(emu.CommandPortPath());
    // Only "boot" is accepted as a mode; an unknown one is refused, and the unit stays present.
    EXPECT_EQ(Ask(cmd, "rst m=app"), FailAnswer("rst m=app", {"Invalid argument"}));
    EXPECT_TRUE(emu.Present());
}

TEST_F(EmulatorRestart, ReturnsInTheAskedProgram) {
    struct Step {
        std::optional<UnitMode> into;
        UnitMode mode;
        std::string pget;
    };
    const std::string params = OkAnswer("pget c=log", {"Name: log; Value: 0"});
    const std::string noParams = FailAnswer("pget c=log", {"Unknown command"});
    const Step steps[] = {
        {UnitMode::Boot, UnitMode::Boot, noParams},
        {std::nullopt, UnitMode::Boot, noParams},  // without `into` the program stays
        {UnitMode::Firm, UnitMode::Firm, params},
        {UnitMode::Firm, UnitMode::Firm, params},
    };
    std::size_t returns = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(returns);
        emu.Restart(20ms, step.into);
        ASSERT_TRUE(WaitForReturns(++returns));
        EXPECT_EQ(emu.Unit().mode, step.mode);
        Port cmd(emu.CommandPortPath());
        EXPECT_EQ(Ask(cmd, "state"),
                  OkAnswer("state", {step.mode == UnitMode::Boot ? "MODE: BOOT" : "MODE: FIRM"}));
        EXPECT_EQ(Ask(cmd, "pget c=log"), step.pget);
    }
}

// Restarting a unit that has already vanished schedules its return without firing the vanish hook
// a second time.
TEST_F(EmulatorRestart, UnitAlreadyAwayComesBackWithoutASecondVanish) {
    emu.Vanish();
    emu.Restart(20ms, UnitMode::Boot);
    ASSERT_TRUE(WaitForReturns(1));
    EXPECT_EQ(Vanished().size(), 1U);
    EXPECT_EQ(State(), OkAnswer("state", {"MODE: BOOT"}));
}

TEST_F(EmulatorRestart, SecondRestartReplacesTheFirstOnesTimeAndMode) {
    // Shorter: the unit is back long before the first restart's time, in the second's mode.
    emu.Restart(60s, UnitMode::Boot);
    emu.Restart(50ms);
    ASSERT_TRUE(WaitForReturns(1));
    EXPECT_EQ(Vanished().size(), 1U);
    EXPECT_EQ(State(), OkAnswer("state", {"MODE: FIRM"}));

    // Longer: not back at the first one's time. (Should this thread stall past the first's
    // time, the unit is back before the second call, which then restarts it afresh.)
    emu.Restart(50ms, UnitMode::Boot);
    const auto before = Clock::now();
    emu.Restart(300ms, UnitMode::Firm);
    const auto after = Clock::now();
    {
        std::unique_lock lock(mu);
        // back() is valid because the first half already recorded one return; waiting for a return
        // later than the second call excludes the one due from the 50 ms restart.
        ASSERT_TRUE(changed.wait_for(lock, 10000ms, [&] { return reappeared.back().at > after; }));
        EXPECT_GE(reappeared.back().at - before, 300ms);
    }
    EXPECT_EQ(State(), OkAnswer("state", {"MODE: FIRM"}));
}

TEST_F(EmulatorRestart, ReappearBringsTheUnitBackEarlyInTheAskedMode) {
    const auto start = Clock::now();
    emu.Restart(2000ms, UnitMode::Boot);
    // Reappear runs the return on the calling thread at once, in the pending restart's Boot mode.
    emu.Reappear();
    EXPECT_TRUE(emu.Present());
    ASSERT_EQ(Reappeared().size(), 1U);
    EXPECT_EQ(Reappeared()[0].thread, std::this_thread::get_id());
    EXPECT_EQ(State(), OkAnswer("state", {"MODE: BOOT"}));

    // The restart is over: nothing brings the unit back at its old time.
    emu.Vanish();
    // Sleeps past the original 2000 ms return time to show the restart left nothing pending.
    std::this_thread::sleep_until(start + 2500ms);
    EXPECT_FALSE(emu.Present());
    EXPECT_EQ(Reappeared().size(), 1U);
}

TEST(EmulatorRestartLifetime, DestroyingDuringARestartIsClean) {
    // 0 ms, 20 ms and 60 s cover a return that may already have run, one that may run during
    // destruction, and one that never gets to run.
    for (const milliseconds away : {0ms, 20ms, 60000ms}) {
        SCOPED_TRACE(away.count());
        // Atomic because the return hook can run on the emulator's own thread while this thread
        // reads the count.
        std::atomic<int> returns{0};
        auto emu = std::make_unique<Emulator>();
        emu->SetHooks({{}, [&returns] { ++returns; }});
        // The port stays open across the emulator's destruction and is closed only at the end of
        // the iteration.
        Port cmd(emu->CommandPortPath());
        emu->Restart(away, UnitMode::Boot);
        const auto start = Clock::now();
        emu.reset();
        // The destructor does not wait for the return.
        EXPECT_LT(Clock::now() - start, 10s);
        const int seen = returns;
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(returns.load(), seen);  // nothing runs after destruction
        if (away == 60000ms) {
            // With 60 s away the return never ran before destruction.
            EXPECT_EQ(seen, 0);
        }
    }
}

}  // namespace
}  // namespace kvxemu
