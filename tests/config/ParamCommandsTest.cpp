// The typed parameter commands over a real pseudo-terminal against the emulated unit: every
// outcome of an exchange, the bytes on the wire, and texts the command line cannot carry.
#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <functional>
#include <string>

#include "config/ConfigValues.h"
#include "config/ParamCommands.h"
#include "emulator/Emulator.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;

namespace {

const QString kName = QStringLiteral("EGTS_ECALL_CCFT");
const QString kBefore = QStringLiteral("before");

// The fixture's members are built in declaration order, so the emulator exists before the channel
// opens its command port, and `channel`, `ioError` and `skipped` all exist before `params` takes
// them by reference. Reordering them would hand `params` unbuilt objects.
class ParamCommandsTest : public ::testing::Test {
protected:
    kvxemu::Emulator emu;
    kvxtest::PortChannel channel{emu.CommandPortPath()};
    // Starts as a known text, so a test can tell whether a command wrote a name into it or left it
    // alone.
    QString ioError = kBefore;
    // Each command that meets an unknown-name reply appends the name here.
    QStringList skipped;
    kvx::TParamCommands params{channel, ioError, skipped};
};

// One row per way the unit can answer. The same reply is played to a get and then to a set, with
// the result each is expected to return.
struct OutcomeCase {
    const char* what;
    std::function<Fault()> fault;  // on kName; none: the unit answers normally
    kvx::TRecvState get;
    kvx::TRecvState set;
    bool skips;  // the name is listed as skipped and ioError keeps its value
    // The name goes into `ioError` on a get whenever this is true, but on a set only when the set
    // also fails to return RECV_OK.
    bool setsError;
};

TEST_F(ParamCommandsTest, EveryOutcomeOfAGetAndASet) {
    // A set needs no Value line, so any OK reply ends it with RECV_OK. Only a get depends on what
    // follows OK.
    const OutcomeCase cases[] = {
        {"value that converts", {}, kvx::RECV_OK, kvx::RECV_OK, false, false},
        {"OK without a line", [] { return Fault::Respond(Reply::Ok()); }, kvx::RECV_ERROR,
         kvx::RECV_OK, false, true},
        {"OK without Value", [] { return Fault::Respond(Reply::Ok({"Name: EGTS_ECALL_CCFT"})); },
         kvx::RECV_ERROR, kvx::RECV_OK, false, true},
        {"only the first line counts",
         [] {
             // Only the first line is parsed, so a Value line in second place does not count and
             // the get ends in RECV_ERROR.
             return Fault::Respond(Reply::Ok({"Name: X", "Value: 5"}));
         },
         kvx::RECV_ERROR, kvx::RECV_OK, false, true},
        {"value out of range", [] { return Fault::Respond(Reply::Ok({"Value: 65536"})); },
         kvx::RECV_ERROR, kvx::RECV_OK, false, true},
        {"empty value", [] { return Fault::Respond(Reply::Ok({"Value:"})); }, kvx::RECV_ERROR,
         kvx::RECV_OK, false, true},
        {"sign", [] { return Fault::Respond(Reply::Ok({"Value: +5"})); }, kvx::RECV_ERROR,
         kvx::RECV_OK, false, true},
        {"unknown name", [] { return Fault::Fail({"Unknown name"}); }, kvx::RECV_NOP, kvx::RECV_OK,
         true, false},
        {"unknown name in another case", [] { return Fault::Fail({"UNKNOWN NAME: ccft"}); },
         kvx::RECV_NOP, kvx::RECV_OK, true, false},
        {"unknown name on a later line",
         [] {
             // The unknown-name reason is only recognised on the first line. Behind another reason
             // it is an ordinary failure, with no skip.
             return Fault::Fail({"Busy", "Unknown name"});
         },
         kvx::RECV_FAIL, kvx::RECV_FAIL, false, true},
        {"another reason", [] { return Fault::Fail({"Busy"}); }, kvx::RECV_FAIL, kvx::RECV_FAIL,
         false, true},
        {"FAIL without a line", [] { return Fault::Fail({}); }, kvx::RECV_FAIL, kvx::RECV_FAIL,
         false, true},
    };
    // Each case runs twice, first as a get and then as a set, with its fault and the shared state
    // reset before each run.
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool isGet : {true, false}) {
            // Clears the previous run's fault so it does not leak into this one.
            emu.ClearFaults();
            // An empty function means no fault, so the emulator answers from its own parameter
            // store. ForParams limits the fault to kName.
            if (c.fault)
                emu.AddFault(c.fault().ForParams({kName.toStdString()}));
            ioError = kBefore;
            skipped.clear();
            // 7 is a sentinel, so a get that does not end in RECV_OK can be seen to leave the
            // caller's variable untouched.
            quint16 value = 7;
            const kvx::TRecvState result =
                isGet ? params.GetParamU16(kName, value) : params.SetParamU32(kName, 60);
            EXPECT_EQ(result, isGet ? c.get : c.set) << (isGet ? "get" : "set");
            // Example: for "OK without a line" the get sets the error, but the set returns
            // RECV_OK, so ioError stays "before". For "Busy" both runs set it.
            const bool errorSet = c.setsError && (isGet || c.set != kvx::RECV_OK);
            EXPECT_EQ(ioError, errorSet ? kName : kBefore);
            EXPECT_EQ(skipped, c.skips ? QStringList{kName} : QStringList{});
            if (isGet) {
                // The only get that ends in RECV_OK is the unfaulted one, which reads 60 from the
                // emulated unit.
                EXPECT_EQ(value, result == kvx::RECV_OK ? 60 : 7);
            }
        }
    }
}

// An unknown name is recorded once for every command that meets it, with no merging, so two gets
// and one set leave three entries. The set still counts as RECV_OK, and neither ioError nor the
// buffer is touched.
TEST_F(ParamCommandsTest, ASkippedNameIsListedOncePerCommand) {
    emu.AddFault(Fault::UnknownName({"EGTS_UNIT_IMEI"}));
    std::array<quint8, 16> imei{};
    // Every byte is filled with 'x', so any partial write into the buffer shows up at its first or
    // last byte.
    imei.fill('x');
    EXPECT_EQ(params.GetParamStr(QStringLiteral("EGTS_UNIT_IMEI"), imei), kvx::RECV_NOP);
    EXPECT_EQ(params.GetParamStr(QStringLiteral("EGTS_UNIT_IMEI"), imei), kvx::RECV_NOP);
    EXPECT_EQ(params.SetParamStr(QStringLiteral("EGTS_UNIT_IMEI"), QStringLiteral("1")),
              kvx::RECV_OK);
    EXPECT_EQ(skipped, QStringList(3, QStringLiteral("EGTS_UNIT_IMEI")));
    EXPECT_EQ(ioError, kBefore);
    EXPECT_EQ(imei[0], 'x');
    EXPECT_EQ(imei[15], 'x');
}

// The silent fault is used twice, once by the get and once by the set, and each must end in
// RECV_TIMEOUT with the name in ioError.
TEST_F(ParamCommandsTest, SilenceTimesOutAndSetsTheError) {
    emu.AddFault(Fault::NoAnswer().ForParams({kName.toStdString()}).Times(2));
    quint16 value = 7;
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(params.GetParamU16(kName, value), kvx::RECV_TIMEOUT);
    // The get must wait at least 1900 ms before giving up, so a shorter wait fails here.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms);
    EXPECT_EQ(ioError, kName);
    // Cleared so that the set's own write of the name is what gets checked.
    ioError.clear();
    EXPECT_EQ(params.SetParamU32(kName, 1), kvx::RECV_TIMEOUT);
    EXPECT_EQ(ioError, kName);
    EXPECT_EQ(value, 7);
    EXPECT_TRUE(skipped.isEmpty());
}

// With the port closed, every typed command must return RECV_NOP without waiting out a timeout.
// Anything under 500 ms counts as at once. It must still record the name in ioError and must not
// list it as skipped.
TEST_F(ParamCommandsTest, AClosedPortEndsEveryCommandAtOnce) {
    channel.Close();
    // One entry per typed getter and setter, so each conversion path is tried against the closed
    // port.
    const std::function<kvx::TRecvState()> commands[] = {
        [&] {
            quint8 v = 0;
            return params.GetParamU8(QStringLiteral("A"), v);
        },
        [&] {
            quint64 v = 0;
            return params.GetParamU64(QStringLiteral("A"), v);
        },
        [&] {
            qint32 v = 0;
            return params.GetParamI32(QStringLiteral("A"), v);
        },
        [&] {
            quint16 v = 0;
            return params.GetParam8P8(QStringLiteral("A"), v);
        },
        [&] {
            kvx::TAPN v;
            return params.GetParamAPN(QStringLiteral("A"), v);
        },
        [&] { return params.SetParamU32(QStringLiteral("A"), 1); },
        [&] { return params.SetParamI32(QStringLiteral("A"), -1); },
        [&] { return params.SetParamStr(QStringLiteral("A"), QStringLiteral("x")); },
    };
    for (const auto& command : commands) {
        ioError.clear();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(command(), kvx::RECV_NOP);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
        EXPECT_EQ(ioError, QStringLiteral("A"));
    }
    EXPECT_TRUE(skipped.isEmpty());
}

// The fault drops the link partway through the answer. Only a result other than RECV_OK is
// required, plus the name in ioError and an unchanged value.
TEST_F(ParamCommandsTest, UnplugDuringTheWaitEndsWithTheName) {
    emu.AddFault(Fault::VanishMidAnswer(5).ForParams({kName.toStdString()}));
    quint16 value = 7;
    EXPECT_NE(params.GetParamU16(kName, value), kvx::RECV_OK);
    EXPECT_EQ(ioError, kName);
    EXPECT_EQ(value, 7);
}

// Every set and get goes out as one newline-ended line: `pset c=NAME v=VALUE` or `pget c=NAME`.
TEST_F(ParamCommandsTest, CommandsGoOnTheWireAsWritten) {
    // The largest 32-bit unsigned value is sent in full decimal, with no sign or truncation.
    params.SetParamU32(QStringLiteral("EGTS_UNIT_ID"), 4294967295u);
    // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int. The unit must
    // receive the most negative 32-bit value.
    params.SetParamI32(QStringLiteral("ACCL_CAL_X"), -2147483647 - 1);
    params.SetParamI32(QStringLiteral("ACCL_CAL_Y"), 900);
    // A string goes between single quotes with an inner quote left as it is. `%1` is sent
    // literally, not substituted. Characters up to U+00FF go out as one byte each.
    params.SetParamStr(QStringLiteral("EGTS_CONNECT_ACCIDENT"),
                       QStringLiteral("it's %1 \u00e9\u00ff"));
    quint8 v = 0;
    params.GetParamU8(QStringLiteral("UNIT_MOUNT_POSITION"), v);
    EXPECT_EQ(emu.ReceivedBytes(),
              "pset c=EGTS_UNIT_ID v=4294967295\n"
              "pset c=ACCL_CAL_X v=-2147483648\n"
              "pset c=ACCL_CAL_Y v=900\n"
              "pset c=EGTS_CONNECT_ACCIDENT v='it's %1 \xe9\xff'\n"
              "pget c=UNIT_MOUNT_POSITION\n");
}

// Line breaks, NUL, other control characters, escape sequences and characters above U+00FF are
// refused before anything is written. Each ends in RECV_ERROR with the name in ioError.
TEST_F(ParamCommandsTest, TextsTheLineCannotCarryAreRefusedUnsent) {
    const QString refused[] = {
        QStringLiteral("a\nb"),
        QStringLiteral("a\rb"),
        QStringLiteral("a") + QChar(0) + QStringLiteral("b"),
        QStringLiteral("a\x01"),
        QStringLiteral("\x1b[0m"),
        QStringLiteral("\u0416"),
    };
    for (const QString& text : refused) {
        ioError.clear();
        EXPECT_EQ(params.SetParamStr(kName, text), kvx::RECV_ERROR);
        EXPECT_EQ(ioError, kName);
    }
    // Nothing at all reached the unit for the refused texts.
    EXPECT_EQ(emu.ReceivedBytes(), "");
    // A tab and DEL travel unchanged.
    EXPECT_EQ(
        params.SetParamStr(QStringLiteral("EGTS_PROTOCOL_CHOICE"), QStringLiteral("a\tb\x7f")),
        kvx::RECV_OK);
    // The text is read back through a 28-byte field to show that the tab and DEL survive the round
    // trip.
    std::array<quint8, 28> back{};
    EXPECT_EQ(params.GetParamStr(QStringLiteral("EGTS_PROTOCOL_CHOICE"), back), kvx::RECV_OK);
    EXPECT_EQ(kvx::CharArrayToStr(back), QStringLiteral("a\tb\x7f"));
}

// Nothing is truncated in either direction. An oversized set is refused by the unit, and an
// oversized get leaves the caller's field holding its old text.
TEST_F(ParamCommandsTest, OversizedValuesAreRefusedNeverCut) {
    // The unit refuses a text longer than it takes; the set says so.
    EXPECT_EQ(params.SetParamStr(QStringLiteral("ECALL_NUMBER"), QString(65536, u'1')),
              kvx::RECV_FAIL);
    EXPECT_EQ(ioError, QStringLiteral("ECALL_NUMBER"));
    // A 64 KiB value from the unit does not fit: the get fails and keeps the old text.
    emu.WithUnit([](kvxemu::UnitModel& u) {
        // 65536 characters, far longer than the 18-byte buffer below.
        u.config.live["ECALL_NUMBER"].value = std::string(65536, '9');
        // 24 characters exactly fill the 24-byte field and leave no byte for the terminator, so
        // the get must fail.
        u.config.live["EGTS_SERVER_ADDRESS"].value = std::string(24, '1');
    });
    std::array<quint8, 18> number{};
    kvx::StrToCharArray(number, QStringLiteral("112"));
    ioError.clear();
    EXPECT_NE(params.GetParamStr(QStringLiteral("ECALL_NUMBER"), number), kvx::RECV_OK);
    EXPECT_EQ(ioError, QStringLiteral("ECALL_NUMBER"));
    EXPECT_EQ(kvx::CharArrayToStr(number), QStringLiteral("112"));
    // One character too many for its field.
    std::array<quint8, 24> address{};
    kvx::StrToCharArray(address, QStringLiteral("old"));
    EXPECT_EQ(params.GetParamStr(QStringLiteral("EGTS_SERVER_ADDRESS"), address), kvx::RECV_ERROR);
    EXPECT_EQ(kvx::CharArrayToStr(address), QStringLiteral("old"));
    // The link still works.
    quint8 v = 0;
    // A later command still gets RECV_OK, so the long answers above did not leave the link out of
    // step.
    EXPECT_EQ(params.GetParamU8(QStringLiteral("UNIT_MOUNT_POSITION"), v), kvx::RECV_OK);
}

}  // namespace
