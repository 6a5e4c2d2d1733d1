// The command link over a real pseudo-terminal against the emulated unit, without a window:
// late answers, answers that land on their time-out, and answers of every size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "emulator/Emulator.h"
#include "link/CommandLink.h"
#include "support/PortChannel.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;

namespace {

class CommandLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu.WithUnit([](kvxemu::UnitModel& unit) {
            unit.params["A"] = "alpha";
            unit.params["B"] = "bravo";
            unit.params["C"] = "charlie";
        });
    }

    kvx::TRecvState Get(const char* name, int timeout = 1000) {
        return channel.SendCmd(QStringLiteral("pget c=%1").arg(QLatin1String(name)), timeout,
                               lines);
    }

    kvxemu::Emulator emu;
    kvxtest::PortChannel channel{emu.CommandPortPath()};
    QStringList lines;
};

TEST_F(CommandLinkTest, AnswersOkAndFail) {
    EXPECT_EQ(Get("A"), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: A; Value: alpha"});
    EXPECT_EQ(Get("nothing"), kvx::RECV_FAIL);
    EXPECT_EQ(lines, QStringList{"Unknown name"});
    EXPECT_EQ(emu.ReceivedBytes(), "pget c=A\npget c=nothing\n");
}

// A command times out; its answer comes later, in one of the ways a unit can deliver it. The
// next command must get its own answer, never the late one.
struct LateCase {
    const char* name;
    std::vector<Fault> faults;  // on "pget c=A", which times out after timeoutMs
    int timeoutMs = 100;
};

class LateAnswer : public CommandLinkTest, public ::testing::WithParamInterface<LateCase> {};

TEST_P(LateAnswer, IsNeverTakenForTheNextCommand) {
    for (Fault fault : GetParam().faults)
        emu.AddFault(fault.ForParams({"A"}));
    EXPECT_EQ(Get("A", GetParam().timeoutMs), kvx::RECV_TIMEOUT);
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_EQ(Get("B", 2000), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: B; Value: bravo"});
    // And the link stays in step afterwards.
    EXPECT_EQ(Get("C"), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: C; Value: charlie"});
}

const LateCase kLateCases[] = {
    // The unit answers B only after it has answered A, so A's answer arrives while B waits.
    {"AfterTheNextCommandBegan", {Fault::Delay(300ms)}},
    // A's answer is cut before its terminator's end; the rest comes after B was sent, just
    // before B's answer.
    {"SplitAcrossTheNextCommand", {Fault::SplitTerminator(300ms, 3)}},
    // A late FAIL answer right before B's OK answer.
    {"LateFailBeforeAnOk", {Fault::Fail({"Busy doing something"}), Fault::Delay(300ms)}},
    // A's answer begins before its time-out and ends after it: its echo is gone with what
    // came before B was sent, and the rest comes well within as long again.
    {"ByteByByte", {Fault::Delay(300ms), Fault::ByteByByte(5ms)}, 400},
    // The unit never answers A at all: B's answer is still B's.
    {"NeverComes", {Fault::NoAnswer()}},
};

INSTANTIATE_TEST_SUITE_P(Cases, LateAnswer, ::testing::ValuesIn(kLateCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(CommandLinkTest, TwoLateAnswersInARowAreBothDropped) {
    emu.AddFault(Fault::Delay(300ms).ForParams({"A"}));
    emu.AddFault(Fault::Delay(300ms).ForParams({"B"}));
    EXPECT_EQ(Get("A", 50), kvx::RECV_TIMEOUT);
    EXPECT_EQ(Get("B", 50), kvx::RECV_TIMEOUT);
    EXPECT_EQ(Get("C", 3000), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: C; Value: charlie"});
}

// A unit that answered nothing once and then answers without echoing its commands: its answers
// are taken again once the silent command's late answer is no longer likely.
TEST_F(CommandLinkTest, AUnitSilentOnceIsHeardAgainWithoutItsEcho) {
    emu.AddFault(Fault::NoAnswer().ForParams({"A"}));
    emu.AddFault(Fault::Echo("").Always());
    EXPECT_EQ(Get("A", 100), kvx::RECV_TIMEOUT);
    // As long again as the silent command was given, an answer without its echo may still be
    // the rest of the late one.
    std::this_thread::sleep_for(300ms);
    for (const char* name : {"B", "C"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Get(name), kvx::RECV_OK);
        EXPECT_EQ(lines,
                  QStringList{QStringLiteral("Name: %1; Value: %2")
                                  .arg(QLatin1String(name), name[0] == 'B' ? "bravo" : "charlie")});
    }
    // A late answer that does carry the silent command's echo is still never taken, however
    // late it comes.
    emu.ClearFaults();
    emu.AddFault(Fault::NoiseBefore("pget c=A\n^Name: A; Value: alpha\n*\n* OK\n"));
    EXPECT_EQ(Get("B"), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: B; Value: bravo"});
}

// Answers timed to land on their time-out: whatever the race gives, the result is a final
// state, and an answer taken is the command's own.
TEST_F(CommandLinkTest, AnswersLandingOnTheTimeoutNeverLeaveTheExchangeWaiting) {
    int ok = 0;
    int timedOut = 0;
    for (int i = 0; i < 200; ++i) {
        const char* name = i % 2 == 0 ? "A" : "B";
        emu.AddFault(Fault::Delay(std::chrono::milliseconds(10 + i % 3)).ForParams({name}));
        const kvx::TRecvState state = Get(name, 10 + (i / 3) % 3);
        ASSERT_TRUE(state == kvx::RECV_OK || state == kvx::RECV_TIMEOUT) << int(state);
        if (state == kvx::RECV_OK) {
            ++ok;
            ASSERT_EQ(lines,
                      QStringList{QStringLiteral("Name: %1; Value: %2")
                                      .arg(QLatin1String(name), i % 2 == 0 ? "alpha" : "bravo")});
        } else {
            ++timedOut;
        }
    }
    // Both outcomes occurred, so answers did land around the time-outs.
    EXPECT_GT(ok, 0);
    EXPECT_GT(timedOut, 0);
    EXPECT_EQ(Get("C", 2000), kvx::RECV_OK);
    EXPECT_EQ(lines, QStringList{"Name: C; Value: charlie"});
}

// Answers of many data lines, delivered in USB-sized packets.
TEST_F(CommandLinkTest, LargeAnswersInSmallPacketsArriveWhole) {
    for (const int size : {1024, 16 * 1024, 60 * 1024}) {
        std::vector<std::string> data;
        for (int n = 0; static_cast<int>(data.size()) * 16 < size; ++n)
            data.push_back("LINE" + std::to_string(100000 + n) + "ABCDE");
        emu.AddFault(Fault::Respond(Reply::Ok(data)).ForWord("big"));
        emu.AddFault(Fault::ByteByByte(0ms).ForWord("big"));
        ASSERT_EQ(channel.SendCmd(QStringLiteral("big"), 20000, lines), kvx::RECV_OK) << size;
        ASSERT_EQ(lines.size(), static_cast<qsizetype>(data.size()));
        EXPECT_EQ(lines.back().toStdString(), data.back());
    }
}

TEST_F(CommandLinkTest, ClosedPortSendsNothing) {
    channel.Close();
    EXPECT_EQ(Get("A"), kvx::RECV_NOP);
    EXPECT_EQ(emu.ReceivedBytes(), "");
}

}  // namespace

// A unit that restarts once it has acknowledged a command: its port hangs up right after the
// answer. The acknowledgement stands, whatever the order in which the sender wakes.
TEST(CommandLinkDetach, AnAnswerCompletedBeforeThePortWentIsKept) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    kvx::TCommandLink link;
    link.Attach(fds[1]);
    kvx::TRecvState state = kvx::RECV_WAITING;
    QStringList answer;
    std::thread sender([&] { state = link.SendCmd(QStringLiteral("rst"), 2000, answer); });
    char sent[4] = {};
    ASSERT_EQ(::read(fds[0], sent, sizeof sent), 4);  // "rst\n": the exchange has begun
    {
        // The sender cannot look between the answer and the hang-up.
        std::lock_guard recv(link.FRecvLock);
        link.Receive("rst\n*\n* OK\n", true, {});
        link.Detach();
    }
    sender.join();
    EXPECT_EQ(state, kvx::RECV_OK);
    // Nothing more goes out until the port is attached again.
    QStringList lines;
    EXPECT_EQ(link.SendCmd(QStringLiteral("nop"), 100, lines), kvx::RECV_NOP);
    ::close(fds[0]);
    ::close(fds[1]);
}

namespace {

// How many of this process's descriptors are open on `path`.
int OpenedOn(const std::string& path) {
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code unreadable;
        count += std::filesystem::read_symlink(entry.path(), unreadable) == path ? 1 : 0;
    }
    return count;
}

}  // namespace

// The link writes through one duplicate of the port, made when the port is attached and let go
// when it is detached: no descriptor is made or closed per command, none is left behind, and the
// port closes for good when its owner closes it.
TEST(CommandLinkPort, OneDuplicatePerConnection) {
    kvxemu::Emulator emu;
    const std::string path = emu.CommandPortPath();
    const int before = OpenedOn(path);   // the emulator's own
    kvxtest::PortChannel channel(path);  // the port's descriptor and the link's duplicate
    EXPECT_EQ(OpenedOn(path), before + 2);
    QStringList lines;
    for (int n = 0; n < 20; ++n)
        ASSERT_EQ(channel.SendCmd(QStringLiteral("nop"), 2000, lines), kvx::RECV_OK);
    EXPECT_EQ(OpenedOn(path), before + 2);
    channel.Close();
    EXPECT_EQ(OpenedOn(path), before);
    EXPECT_EQ(channel.SendCmd(QStringLiteral("nop"), 100, lines), kvx::RECV_NOP);
}

// The port closes, and its descriptor's number goes to another file, while a command is being
// written: the command never reaches that other file.
TEST(CommandLinkPort, ACommandNeverWritesToTheNumberOfAClosedPort) {
    // A write into a pipe without a reader fails rather than ends the program.
    const auto oldPipeSignal = ::signal(SIGPIPE, SIG_IGN);
    int port[2];
    ASSERT_EQ(::pipe(port), 0);
    ASSERT_EQ(::fcntl(port[1], F_SETFL, O_NONBLOCK), 0);
    // Full, so that the command's write has to wait for room.
    for (char block[4096] = {}; ::write(port[1], block, sizeof block) > 0;) {
    }
    kvx::TCommandLink link;
    link.Attach(port[1]);
    kvx::TRecvState state = kvx::RECV_WAITING;
    std::thread sender([&] {
        QStringList lines;
        state = link.SendCmd(QStringLiteral("nop"), 2000, lines);
    });
    // The exchange has begun: the sender has the port to write to.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (std::chrono::steady_clock::now() < deadline &&
           !link.Inspect([](const kvx::TAnswerCollector& rx) {
               return rx.FRecvState == kvx::RECV_WAITING;
           })) {
    }

    // The port closes (on the receiving thread in the window) and its number is reused.
    int other[2];
    ASSERT_EQ(::pipe(other), 0);
    link.Detach();
    const int number = port[1];
    ::close(port[1]);
    ASSERT_EQ(::dup2(other[1], number), number);
    ::close(other[1]);
    // Room in the closed port's pipe again: the waiting write may go on.
    ASSERT_EQ(::fcntl(port[0], F_SETFL, O_NONBLOCK), 0);
    for (char drain[4096]; ::read(port[0], drain, sizeof drain) > 0;) {
    }
    sender.join();

    EXPECT_TRUE(state == kvx::RECV_NOP || state == kvx::RECV_ERROR) << int(state);
    ASSERT_EQ(::fcntl(other[0], F_SETFL, O_NONBLOCK), 0);
    char got[16];
    EXPECT_LT(::read(other[0], got, sizeof got), 1) << "the command went to another file";
    for (const int fd : {port[0], number, other[0]})
        ::close(fd);
    ::signal(SIGPIPE, oldPipeSignal);
}
