// The emulated unit, seen from where the tool sits: the slave side of its ptys, opened and
// driven with plain POSIX calls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "emulator/CommandLine.h"
#include "emulator/Emulator.h"
#include "emulator/Fd.h"
#include "emulator/TestPort.h"

namespace kvxemu {
namespace {

using namespace kvxemu::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Each test gets a fresh emulator with its own pget and pset handlers and two stored parameters,
// and a Port already open on the command port's slave path.
class EmulatorTest : public ::testing::Test {
protected:
    // The constructor body runs after both members exist, so the handlers and parameters are in
    // place before any test body sends a command.
    EmulatorTest() {
        // A minimal parameter store, enough to aim faults at parameter names.
        emu.Register("pget", [](std::string_view args, UnitModel& unit) {
            // A command without a "c=" argument gives nullopt; the lookup is then skipped and the
            // end iterator leads to the FAIL answer.
            const auto name = ArgValue(args, "c");
            const auto it = name ? unit.params.find(std::string(*name)) : unit.params.end();
            if (it == unit.params.end()) {
                return Reply::Fail({"No such parameter"});
            }
            return Reply::Ok({"Value: " + it->second});
        });
        emu.Register("pset", [](std::string_view args, UnitModel& unit) {
            // A missing c or v becomes the empty string, so a bare "pset" stores an empty value
            // under an empty name instead of failing.
            unit.params[std::string(ArgValue(args, "c").value_or(""))] =
                std::string(ArgValue(args, "v").value_or(""));
            return Reply::Ok();
        });
        // A void lambda goes through WithUnit's void branch.
        emu.WithUnit([](UnitModel& unit) {
            unit.params["IMEI"] = "356938035643809";
            unit.params["ICCID"] = "8970199";
        });
    }

    // Sends one command and returns its answer (up to its terminator).
    std::string Exchange(const std::string& command) {
        // The LF makes the line a command. The wait ends only at the default LF terminator "\n*
        // OK\n", which a FAIL answer never contains; ExchangeFail exists for those.
        cmd.Send(command + "\n");
        return cmd.ReadUntil("\n* OK\n", 5000ms);
    }
    std::string ExchangeFail(const std::string& command) {
        cmd.Send(command + "\n");
        return cmd.ReadUntil("\n* FAIL\n", 5000ms);
    }

    // Declared before cmd so that it is built first and cmd can open its path; members are
    // destroyed in reverse order, so the port closes before the emulator.
    Emulator emu;
    Port cmd{emu.CommandPortPath()};
};

// Each case reads exactly the expected bytes and then requires 50 ms of silence, which catches a
// second or longer answer.
TEST_F(EmulatorTest, AnswersEachCommandLineOnce) {
    struct Case {
        const char* sent;
        std::string expected;
    };
    // "NOP" fails because command words are matched case-sensitively; "\n\nnop\n" yields one
    // answer because the two empty lines are not commands; "nop x" shows arguments appear in the
    // echo.
    const Case cases[] = {
        {"nop\n", OkAnswer("nop")},
        {"frob 1 2\n", FailAnswer("frob 1 2", {"Unknown command"})},
        {"NOP\n", FailAnswer("NOP", {"Unknown command"})},
        // An empty line is not a command; the tool sends one for each CR of a command.
        {"\n\nnop\n", OkAnswer("nop")},
        {"nop x\n", OkAnswer("nop x")},
        {"pget c=IMEI\n", OkAnswer("pget c=IMEI", {"Value: 356938035643809"})},
        {"pget c=NONE\n", FailAnswer("pget c=NONE", {"No such parameter"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        cmd.Send(c.sent);
        EXPECT_EQ(cmd.ReadBytes(c.expected.size()), c.expected);
        EXPECT_EQ(cmd.ReadUntilQuiet(50ms), "");
    }
}

// The tool's CR becomes the middle LF here, giving the lines "a", "" and then "b" once its LF
// arrives.
TEST_F(EmulatorTest, AssemblesCommandsFromFragmentsAndRecordsTheWire) {
    // What the tool writes for the command "a" CR LF "b".
    cmd.Send("a");
    // After this write two lines are complete ("a" and the empty one), while "b" is still waiting
    // for its LF.
    cmd.Send("\n\nb");
    ASSERT_TRUE(emu.WaitForCommands(2, 5000ms));
    // The partial "b" must not count as a line.
    EXPECT_FALSE(emu.WaitForCommands(3, 50ms));
    cmd.Send("\n");
    ASSERT_TRUE(emu.WaitForCommands(3, 5000ms));

    // The empty line is recorded but not answered, so only "a" and "b" get FAIL answers.
    EXPECT_EQ(emu.ReceivedBytes(), "a\n\nb\n");
    EXPECT_EQ(emu.ReceivedCommands(), (std::vector<std::string>{"a", "", "b"}));
    const std::string expected =
        FailAnswer("a", {"Unknown command"}) + FailAnswer("b", {"Unknown command"});
    EXPECT_EQ(cmd.ReadBytes(expected.size()), expected);

    // A line's time is when its LF came.
    const auto times = emu.ReceivedTimes();
    ASSERT_EQ(times.size(), 3U);
    EXPECT_LE(times[0], times[1]);
    // The LF of "b" came only after the 50 ms wait above, so its time lies at least 50 ms after
    // that of the empty line.
    EXPECT_GE(times[2] - times[1], 50ms);

    // Clearing empties bytes, lines and times together, so the next exchange is the only entry in
    // each.
    emu.ClearReceived();
    EXPECT_EQ(emu.ReceivedBytes(), "");
    EXPECT_TRUE(emu.ReceivedCommands().empty());
    EXPECT_TRUE(emu.ReceivedTimes().empty());
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_EQ(emu.ReceivedCommands(), std::vector<std::string>{"nop"});
    EXPECT_EQ(emu.ReceivedTimes().size(), 1U);
}

TEST_F(EmulatorTest, HandlersSeeArgumentsAndChangeTheUnit) {
    // The doubled blank after the word is skipped, and the quoted value keeps its blanks and loses
    // its quotes.
    EXPECT_EQ(Exchange("pset  c=APN v='internet a b'"), OkAnswer("pset  c=APN v='internet a b'"));
    EXPECT_EQ(emu.Unit().params.at("APN"), "internet a b");

    // A test can replace any handler, the built-in ones included.
    emu.Register("nop", [](std::string_view args, UnitModel& unit) {
        unit.mode = UnitMode::Boot;
        return Reply::Ok({"args=" + std::string(args), ""});
    });
    EXPECT_EQ(Exchange("nop one two"), OkAnswer("nop one two", {"args=one two", ""}));
    // A lambda with a result goes through WithUnit's optional branch and hands back the mode.
    EXPECT_EQ(emu.WithUnit([](UnitModel& unit) { return unit.mode; }), UnitMode::Boot);

    // The thrown exception becomes a FAIL answer whose reason is "Emulator handler error: "
    // followed by the exception's text.
    emu.Register("boom", [](std::string_view, UnitModel&) -> Reply {
        throw std::runtime_error("bad state");
    });
    EXPECT_EQ(ExchangeFail("boom"), FailAnswer("boom", {"Emulator handler error: bad state"}));
}

TEST(EmulatorLineEnd, UsesTheConfiguredLineEnd) {
    Emulator::Options options;
    options.lineEnd = "\r\n";
    Emulator emu(options);
    Port cmd(emu.CommandPortPath());
    cmd.Send("nop\n");
    // With "\r\n" every answer line ends in CR LF, so the wait must name that terminator.
    EXPECT_EQ(cmd.ReadUntil("* OK\r\n"), "nop\r\n*\r\n* OK\r\n");
    emu.AddFault(Fault::SplitTerminator(200ms));
    cmd.Send("nop\n");
    // The split pause falls inside the terminator after its first "*", leaving the five bytes "
    // OK\r\n" for a later read.
    EXPECT_EQ(cmd.ReadChunk(5000ms), "nop\r\n*\r\n*");
    EXPECT_EQ(cmd.ReadBytes(5), " OK\r\n");
}

TEST_F(EmulatorTest, FaultsShapeTheNextAnswer) {
    struct Case {
        const char* name;
        Fault fault;
        std::string command;
        std::string expected;
    };
    const std::string nop = OkAnswer("nop");
    // Worked examples: NoiseInside("\x07", 2) puts the noise after the first two bytes;
    // NoiseInside("~~") puts it mid-answer, after 5 of the 11 bytes; Echo("") echoes an empty
    // line; CutAfter(5) stops after "nop\n*"; LongLine(28, true) replaces the whole answer.
    const Case cases[] = {
        {"fail", Fault::Fail({"Busy", "Try later"}), "nop",
         FailAnswer("nop", {"Busy", "Try later"})},
        {"respond", Fault::Respond(Reply::Ok({"A: 1"})), "nop", OkAnswer("nop", {"A: 1"})},
        {"unknown name", Fault::UnknownName({"IMEI"}), "pget c=IMEI",
         FailAnswer("pget c=IMEI", {"Unknown name"})},
        {"noise before", Fault::NoiseBefore(std::string("\0\x1b\x08", 3)), "nop",
         std::string("\0\x1b\x08", 3) + nop},
        {"noise inside", Fault::NoiseInside("\x07", 2), "nop", "no\x07p\n*\n* OK\n"},
        {"noise in the middle", Fault::NoiseInside("~~"), "nop", "nop\n*~~\n* OK\n"},
        {"long line before", Fault::LongLine(30), "nop", "ABCDEFGHIJKLMNOPQRSTUVWXYZABCD" + nop},
        {"long line instead", Fault::LongLine(28, true), "nop", "ABCDEFGHIJKLMNOPQRSTUVWXYZAB"},
        {"raw answer", Fault::RawAnswer("^X\n*\n* FAIL\n*\n* OK\n"), "nop",
         "^X\n*\n* FAIL\n*\n* OK\n"},
        {"other echo", Fault::Echo(""), "state", "\n^MODE: FIRM\n*\n* OK\n"},
        {"cut", Fault::CutAfter(5), "nop", "nop\n*"},
        {"no answer", Fault::NoAnswer(), "nop", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.AddFault(c.fault);
        cmd.Send(c.command + "\n");
        EXPECT_EQ(cmd.ReadBytes(c.expected.size()), c.expected);
        // After the expected bytes nothing else may follow; for the cut and no-answer cases the
        // rest never comes.
        EXPECT_EQ(cmd.ReadUntilQuiet(50ms), "");
        if (c.name != std::string("unknown name")) {
            // One-shot: the command after it is answered normally.
            EXPECT_EQ(Exchange("nop"), nop);
        }
    }
}

TEST_F(EmulatorTest, FaultsHitOnlyTheCommandsTheyAreAimedAt) {
    // Times(2) without a target hits the next two commands of any word.
    emu.AddFault(Fault::Fail({"E"}).Times(2));
    EXPECT_EQ(ExchangeFail("nop"), FailAnswer("nop", {"E"}));
    EXPECT_EQ(ExchangeFail("nop"), FailAnswer("nop", {"E"}));
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));

    // The third "nop" from here on, and only that one.
    emu.AddFault(Fault::Fail({"E"}).ForWord("nop").Skip(2));
    EXPECT_EQ(Exchange("state"), OkAnswer("state", {"MODE: FIRM"}));
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_EQ(ExchangeFail("nop"), FailAnswer("nop", {"E"}));
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));

    // A one-shot aimed at "state" ignores the nop before it and is spent by the first state.
    emu.AddFault(Fault::Fail({"E"}).ForWord("state"));
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_EQ(ExchangeFail("state"), FailAnswer("state", {"E"}));
    EXPECT_EQ(Exchange("state"), OkAnswer("state", {"MODE: FIRM"}));

    // The pattern matches "c=ICCID" (C+ allows the double C) but not "c=IMEI"; Always keeps it
    // until ClearFaults.
    emu.AddFault(Fault::Fail({"E"}).Matching("c=IC+ID$").Always());
    EXPECT_EQ(Exchange("pget c=IMEI"), OkAnswer("pget c=IMEI", {"Value: 356938035643809"}));
    EXPECT_EQ(ExchangeFail("pget c=ICCID"), FailAnswer("pget c=ICCID", {"E"}));
    EXPECT_EQ(ExchangeFail("pget c=ICCID"), FailAnswer("pget c=ICCID", {"E"}));
    emu.ClearFaults();
    EXPECT_EQ(Exchange("pget c=ICCID"), OkAnswer("pget c=ICCID", {"Value: 8970199"}));

    // An unknown name stays unknown, for reads and writes, and only for exactly that name.
    emu.AddFault(Fault::UnknownName({"IMEI", "log"}));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(ExchangeFail("pget c=IMEI"), FailAnswer("pget c=IMEI", {"Unknown name"}));
    }
    EXPECT_EQ(ExchangeFail("pset c=log v=3"), FailAnswer("pset c=log v=3", {"Unknown name"}));
    EXPECT_EQ(Exchange("pset c=LOG v=3"), OkAnswer("pset c=LOG v=3"));
    EXPECT_EQ(Exchange("pget c=ICCID"), OkAnswer("pget c=ICCID", {"Value: 8970199"}));
    EXPECT_EQ(Exchange("nop c=IMEI"), OkAnswer("nop c=IMEI"));
    // A fault that decides the answer keeps the command from the unit.
    EXPECT_EQ(emu.Unit().params.at("log"), "0");
}

// Two faults aimed at the same nop both apply, while the one aimed at "state" neither applies nor
// is used up.
TEST_F(EmulatorTest, FaultsOnOneCommandCombine) {
    emu.AddFault(Fault::NoiseBefore("\x1b"));
    emu.AddFault(Fault::Fail({"Busy"}));
    emu.AddFault(Fault::Delay(100ms).ForWord("state"));  // not for this command
    EXPECT_EQ(ExchangeFail("nop"), "\x1b" + FailAnswer("nop", {"Busy"}));
}

TEST_F(EmulatorTest, DelayedAnswerComesAfterItsDelay) {
    emu.AddFault(Fault::Delay(300ms));
    const auto start = Clock::now();
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_GE(Clock::now() - start, 300ms);
}

TEST_F(EmulatorTest, ByteByByteAnswerArrivesInManyReads) {
    // The answer "nop\n*\n* OK\n" has 11 bytes, so at least ten 20 ms gaps lie between them: 200
    // ms at least.
    emu.AddFault(Fault::ByteByByte(20ms));
    const auto start = Clock::now();
    cmd.Send("nop\n");
    int reads = 0;
    std::string text;
    while (!text.ends_with("* OK\n") && Clock::now() - start < 5s) {
        text += cmd.ReadChunk(5000ms);
        ++reads;
    }
    EXPECT_EQ(text, OkAnswer("nop"));
    EXPECT_GE(Clock::now() - start, 10 * 20ms);
    EXPECT_GT(reads, 1);
}

TEST_F(EmulatorTest, SplitAnswerStopsInsideItsTerminator) {
    emu.AddFault(Fault::SplitTerminator(250ms));
    cmd.Send("nop\n");
    EXPECT_EQ(cmd.ReadChunk(5000ms), "nop\n*\n*");
    EXPECT_EQ(cmd.ReadBytes(4), " OK\n");

    // With 0 as the second argument the pause comes right after the echoed line instead of inside
    // the terminator.
    emu.AddFault(Fault::SplitTerminator(100ms, 0));
    cmd.Send("nop\n");
    EXPECT_EQ(cmd.ReadChunk(5000ms), "nop\n");
    EXPECT_EQ(cmd.ReadBytes(7), "*\n* OK\n");
}

TEST_F(EmulatorTest, VanishingMidAnswerHangsUpAndReappearsWithTheSameUnit) {
    std::atomic<int> vanished{0};
    std::atomic<int> reappeared{0};
    emu.SetHooks({[&] { ++vanished; }, [&] { ++reappeared; }});
    // The ports close after three answer bytes; by then the pset has already changed the unit, as
    // the later pget shows.
    emu.AddFault(Fault::VanishMidAnswer(3));
    const std::string oldPath = emu.CommandPortPath();
    Port log(emu.LogPortPath());

    cmd.Send("pset c=IMEI v=1\n");
    EXPECT_EQ(cmd.ReadBytes(3), "pse");
    // Both ports hang up at once, not just the one that was answering.
    EXPECT_TRUE(cmd.Poll(POLLIN, 5000ms) & POLLHUP);
    EXPECT_TRUE(log.Poll(POLLIN, 5000ms) & POLLHUP);
    char byte = 0;
    // After the hang-up a read gives EOF (0) or an error (-1).
    EXPECT_LE(::read(cmd.Get(), &byte, 1), 0);
    EXPECT_FALSE(emu.Present());
    EXPECT_EQ(emu.CommandPortPath(), "");
    EXPECT_EQ(emu.LogPortPath(), "");
    EXPECT_NE(::access(oldPath.c_str(), F_OK), 0);  // the device node is gone, as on unplugging
    // The hook runs on the emulator's thread, just after the ports went.
    const auto deadline = Clock::now() + 5s;
    // The vanish hook runs on the emulator's thread, so it is polled for with a deadline.
    while (vanished == 0 && Clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(vanished, 1);

    // Output for vanished ports goes nowhere.
    emu.WriteLog("lost");
    emu.InjectCommandBytes("lost");
    emu.StartFlood();
    EXPECT_TRUE(emu.WaitUntilSent(1000ms));

    // Reappear runs its hook on this thread before returning, so the count is checked without
    // waiting.
    emu.Reappear();
    EXPECT_EQ(reappeared, 1);
    ASSERT_TRUE(emu.Present());
    Port again(emu.CommandPortPath());
    again.Send("pget c=IMEI\n");
    EXPECT_EQ(again.ReadUntil("* OK\n"), OkAnswer("pget c=IMEI", {"Value: 1"}));
    Port logAgain(emu.LogPortPath());
    emu.WriteLog("back");
    EXPECT_EQ(logAgain.ReadUntil("\r\n"), "back\r\n");
}

// A power cut in the middle of an answer: the command took effect, the ports go, and the unit
// comes back by itself started afresh, in its application firmware.
TEST_F(EmulatorTest, PowerCutMidAnswerBringsTheUnitBackStartedAfresh) {
    // The unit starts in the boot loader with a 50 ms restart, so its return in Firm mode shows it
    // came back by itself started afresh.
    emu.WithUnit([](UnitModel& u) {
        u.mode = UnitMode::Boot;
        u.restartAway = 50ms;
    });
    emu.AddFault(Fault::PowerCutMidAnswer(3));

    cmd.Send("pset c=IMEI v=1\n");
    EXPECT_EQ(cmd.ReadBytes(3), "pse");
    EXPECT_TRUE(cmd.Poll(POLLIN, 5000ms) & POLLHUP);
    const auto deadline = Clock::now() + 5s;
    // The return happens on the emulator's thread after restartAway, so Present() is polled.
    while (!emu.Present() && Clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(emu.Present());
    EXPECT_EQ(emu.Unit().mode, UnitMode::Firm);
    Port again(emu.CommandPortPath());
    again.Send("pget c=IMEI\n");
    EXPECT_EQ(again.ReadUntil("* OK\n"), OkAnswer("pget c=IMEI", {"Value: 1"}));
}

TEST_F(EmulatorTest, VanishAndReappearOnRequest) {
    std::thread::id hookThread;
    emu.SetHooks({[&] { hookThread = std::this_thread::get_id(); }, {}});
    const std::string path = emu.CommandPortPath();
    // Reappear while present keeps the ports and their paths.
    emu.Reappear();  // present: nothing happens
    EXPECT_EQ(emu.CommandPortPath(), path);

    emu.Vanish();
    // Vanish() runs the hook on the thread that called it.
    EXPECT_EQ(hookThread, std::this_thread::get_id());
    EXPECT_TRUE(cmd.Poll(POLLIN, 5000ms) & POLLHUP);
    hookThread = {};
    // A second Vanish while away runs no hook.
    emu.Vanish();  // already gone: no second notice
    EXPECT_EQ(hookThread, std::thread::id{});

    emu.Reappear();
    Port again(emu.CommandPortPath());
    again.Send("nop\n");
    EXPECT_EQ(again.ReadUntil("* OK\n"), OkAnswer("nop"));
}

TEST_F(EmulatorTest, ToolMayCloseAndReopenItsPort) {
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    // The emulator keeps serving after the tool closes and reopens the slave side; both nops are
    // recorded.
    cmd = Port(emu.CommandPortPath());  // closes the old descriptor
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));
    EXPECT_EQ(emu.ReceivedCommands().size(), 2U);
}

TEST_F(EmulatorTest, InjectedBytesQueueWithoutStallingTheCommandService) {
    // 10 MiB of seeded pseudo-random bytes, far more than the pty holds while the tool reads
    // nothing.
    std::string noise(10 * 1024 * 1024, '\0');
    std::mt19937 random(7);
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    emu.InjectCommandBytes(noise);
    // The tool reads nothing yet, so the pty is full: commands must still be taken.
    cmd.Send("nop\n");
    // The command must be taken even though the queued noise still fills the command pty.
    ASSERT_TRUE(emu.WaitForCommands(1, 5000ms));
    Port log(emu.LogPortPath());
    emu.WriteLog("still alive");
    EXPECT_EQ(log.ReadUntil("\r\n"), "still alive\r\n");

    const std::string expected = noise + OkAnswer("nop");
    const std::string got = cmd.ReadBytes(expected.size(), 60000ms);
    // Compared as a bool so that a failure does not print two 10 MiB strings.
    ASSERT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected);
}

TEST_F(EmulatorTest, LogPortCarriesLinesAndRawBytes) {
    Port log(emu.LogPortPath());
    emu.WriteLog("hello");
    emu.WriteLogRaw("\x01raw");
    // Eleven bytes: "hello" with CR LF is 7, then the 4 raw bytes.
    EXPECT_EQ(log.ReadBytes(11), "hello\r\n\x01raw");
    // What the tool writes to the log port is taken and dropped.
    log.Send("ignored\n");
    EXPECT_TRUE(emu.WaitUntilSent(5000ms));
    // ReceivedBytes records only the command port, so the log port's input leaves it empty.
    EXPECT_EQ(emu.ReceivedBytes(), "");
}

TEST_F(EmulatorTest, FloodWritesNumberedLinesAsFastAsTheyAreRead) {
    Port log(emu.LogPortPath());
    emu.StartFlood();

    // A flooded log port the tool does not read must not hold up the command port.
    EXPECT_EQ(Exchange("nop"), OkAnswer("nop"));

    // Each default line is "FLOOD ", the index, a blank, a 43-byte filler and CR LF, about 56
    // bytes at four digits, so 200 KiB holds some 3600 lines.
    std::string text = log.ReadBytes(200 * 1024, 30000ms);
    emu.StopFlood();
    // After StopFlood the last batch may still be queued; reading in between keeps the pty from
    // staying full until WaitUntilSent succeeds.
    while (!emu.WaitUntilSent(10ms)) {
        text += log.ReadChunk(10ms);
    }
    text += log.ReadUntilQuiet();

    const std::uint64_t written = emu.FloodLinesWritten();
    std::uint64_t index = 0;
    // Every line must end in CR LF and carry the next index from 0, so no line is cut, lost or
    // repeated.
    for (std::size_t pos = 0; pos < text.size(); ++index) {
        const auto end = text.find("\r\n", pos);
        ASSERT_NE(end, std::string::npos) << "cut line at " << pos;
        ASSERT_EQ(text.substr(pos, end - pos), "FLOOD " + std::to_string(index) +
                                                   " the quick brown fox jumps over the lazy dog");
        pos = end + 2;
    }
    // The lines counted as written are exactly the lines read.
    EXPECT_EQ(index, written);
    EXPECT_GT(written, 1000U);
}

TEST_F(EmulatorTest, FloodTakesItsLinesFromTheGivenGenerator) {
    Port log(emu.LogPortPath());
    emu.StartFlood([](std::uint64_t i) { return std::to_string(i * 2); });
    // With i*2 the first three lines are "0", "2" and "4", 9 bytes with their CR LF.
    EXPECT_EQ(log.ReadBytes(9).substr(0, 9), "0\r\n2\r\n4\r\n");
    emu.StopFlood();
}

TEST(EmulatorLifetime, DestructionHangsUpPortsWithOutputPending) {
    auto emu = std::make_unique<Emulator>();
    Port cmd(emu->CommandPortPath());
    Port log(emu->LogPortPath());
    emu->InjectCommandBytes(std::string(1024 * 1024, 'x'));
    emu->StartFlood();
    // The nop below is held by a 10 s delay, so the emulator is destroyed with a delayed answer,
    // queued bytes and a running flood.
    emu->AddFault(Fault::Delay(10s));
    cmd.Send("nop\n");
    ASSERT_TRUE(emu->WaitForCommands(1, 5000ms));
    emu.reset();
    // Poll reports POLLHUP even with no events asked for, so 0 suffices.
    EXPECT_TRUE(cmd.Poll(0, 5000ms) & POLLHUP);
    EXPECT_TRUE(log.Poll(0, 5000ms) & POLLHUP);
}

TEST(EmulatorCommandLine, SplitsWordArgumentsAndValues) {
    EXPECT_EQ(SplitCommand("nop").word, "nop");
    EXPECT_EQ(SplitCommand("nop").args, "");
    EXPECT_EQ(SplitCommand("pget   c=IMEI").word, "pget");
    EXPECT_EQ(SplitCommand("pget   c=IMEI").args, "c=IMEI");

    struct Case {
        std::string_view args;
        std::string_view key;
        std::optional<std::string_view> value;
    };
    // Cases: a quoted value keeps blanks and doubled quotes as they are; "c=Y" inside a quoted
    // value is no key; "c=" gives an empty value, not nullopt; "cc" does not match "c"; a bare
    // word is skipped.
    const Case cases[] = {
        {"c=IMEI", "c", "IMEI"},
        {"c=X v=12", "v", "12"},
        {"c=APN v='internet user pw'", "v", "internet user pw"},
        {"c=APN v='it''s' ", "v", "it''s"},
        {"v='c=Y' c=X", "c", "X"},
        {"c= v=1", "c", ""},
        {"c=X", "v", std::nullopt},
        {"cc=X", "c", std::nullopt},
        {"flag c=X", "c", "X"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.args) + " / " + std::string(c.key));
        EXPECT_EQ(ArgValue(c.args, c.key), c.value);
    }
}

// The stand-alone program prints its two ports, serves them and ends cleanly on SIGTERM.
TEST(EmulatorProgram, PrintsItsPortsAndStopsOnSigterm) {
    // The program's directory comes from the environment; without it the test is skipped.
    const char* root = std::getenv("KVX_BUILD_ROOT");
    if (root == nullptr) {
        GTEST_SKIP() << "KVX_BUILD_ROOT not set";
    }
    const std::string program = std::string(root) + "/kvx7-emu";
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output goes into the pipe, and the child closes the pipe's read end.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    Fd reader(out[0]);
    ASSERT_EQ(spawned, 0);

    std::string printed;
    const auto deadline = Clock::now() + 10s;
    // Reads until two newlines (the two port paths) or 10 s, polling in 100 ms steps; 0 or less
    // from read ends the loop.
    while (std::count(printed.begin(), printed.end(), '\n') < 2 && Clock::now() < deadline) {
        pollfd p{reader.Get(), POLLIN, 0};
        char buffer[256];
        if (::poll(&p, 1, 100) > 0) {
            const ssize_t n = ::read(reader.Get(), buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
            printed.append(buffer, static_cast<std::size_t>(n));
        }
    }
    const auto newline = printed.find('\n');
    ASSERT_NE(newline, std::string::npos) << printed;
    {
        // The first printed line is the command port's path, the second the log port's.
        Port cmd(printed.substr(0, newline));
        Port log(printed.substr(newline + 1, printed.find('\n', newline + 1) - newline - 1));
        cmd.Send("nop\n");
        EXPECT_EQ(cmd.ReadUntil("* OK\n"), OkAnswer("nop"));
    }
    ::kill(pid, SIGTERM);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A clean stop means a normal exit with status 0.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace kvxemu
