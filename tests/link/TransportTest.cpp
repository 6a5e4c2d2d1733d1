// The command transport of the main window over a real pseudo-terminal, against the emulated
// unit.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QTimer>
#include <chrono>
#include <memory>
#include <random>

#include "app/MainForm.h"
#include "emulator/Emulator.h"
#include "support/WindowTest.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;
using kvxtest::PumpUntil;
using kvxtest::RunWorker;

namespace {

// Each test gets the window with its command port open on the emulator's pseudo-terminal, and a
// "state" word answering "MODE: FIRM"; faults added in a test change the emulator's answers.
class TransportTest : public kvxtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        emu.Register("state", [](std::string_view, kvxemu::UnitModel&) {
            return Reply::Ok({"MODE: FIRM"});
        });
        // If the port cannot be opened, the test stops here.
        ASSERT_TRUE(form->OpenComPort1(QString::fromStdString(emu.CommandPortPath())));
    }

    // Sends on a worker, as device operations do; the answer's lines land in `answer`.
    kvx::TRecvState Send(const QString& command, int timeout = 2000) {
        // Blocks until the worker returns, with the window's events still handled meanwhile, as
        // the timer test shows.
        return RunWorker([&] { return form->SendCmd(command, timeout, answer); });
    }

    // Lines of the most recent exchange made through Send.
    QStringList answer;
    kvxemu::Emulator emu;
};

TEST_F(TransportTest, OkAnswerQueuesItsDataLines) {
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
    // A command goes out followed by one LF.
    EXPECT_EQ(emu.ReceivedBytes(), "state\n");
}

TEST_F(TransportTest, FailAnswerQueuesItsReason) {
    emu.AddFault(Fault::UnknownName({"IMEI"}));
    EXPECT_EQ(Send(QStringLiteral("pget c=IMEI")), kvx::RECV_FAIL);
    // On FAIL the reason text, not a data line, is what lands in the answer.
    EXPECT_EQ(answer, QStringList{"Unknown name"});
}

TEST_F(TransportTest, CarriageReturnsGoOutAsLineFeeds) {
    // No answer ever comes, so each send just times out after 100 ms; only the bytes written are
    // checked.
    emu.AddFault(Fault::NoAnswer().Always());
    Send(QStringLiteral("a\r\nb"), 100);
    // CR and LF each become LF, and one more LF ends the command.
    EXPECT_EQ(emu.ReceivedBytes(), std::string("a\n\nb\n"));
    // One byte per character: its low eight bits, no code page.
    emu.ClearReceived();
    // 0xC0 goes out as 0xC0 and 0x0410 as 0x10.
    Send(QString(QChar(0xC0)) + QChar(0x0410), 100);
    EXPECT_EQ(emu.ReceivedBytes(), std::string("\xC0\x10\n"));
    // Only a real CR becomes LF, not a character whose low byte happens to be 13.
    emu.ClearReceived();
    Send(QString(QChar(0x010D)), 100);
    EXPECT_EQ(emu.ReceivedBytes(), std::string("\x0D\n"));
}

TEST_F(TransportTest, LateAnswerAfterTheTimeoutChangesNothing) {
    // The 300 ms delay outlasts the 50 ms time-out, so the answer arrives after the exchange has
    // ended.
    emu.AddFault(Fault::Delay(300ms).ForWord("state"));
    EXPECT_EQ(Send(QStringLiteral("state"), 50), kvx::RECV_TIMEOUT);
    // Waits until the emulator has actually written the late answer.
    ASSERT_TRUE(emu.WaitUntilSent(5s));
    // The late bytes must leave no line, no queued entry and no change of state in the collector.
    const auto receivedNothing = [&] {
        return form->FLink.Inspect([](const kvx::TAnswerCollector& rx) {
            return rx.FReceived1.isEmpty() && rx.FRecvState == kvx::RECV_TIMEOUT &&
                   rx.FRespQueue.Count() == 0;
        });
    };
    // Pumping events lets the window read the late bytes; the check is repeated because PumpUntil
    // may give up after two seconds.
    PumpUntil(receivedNothing, 2s);
    EXPECT_TRUE(receivedNothing());
    // A set event would make the next wait return at once with stale data.
    EXPECT_FALSE(form->FLink.FRecvEvent.IsSet());
    // The late answer was cut away: the next exchange is clean.
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
}

TEST_F(TransportTest, ClosingThePortDuringTheWaitReturnsNopAtOnce) {
    emu.AddFault(Fault::NoAnswer());
    // Calls SendCmd directly on another thread so the time spent waiting can be measured.
    auto worker = std::async(std::launch::async, [&] {
        const auto start = std::chrono::steady_clock::now();
        QStringList lines;
        const kvx::TRecvState state = form->SendCmd(QStringLiteral("nop"), 60000, lines);
        return std::make_pair(state, std::chrono::steady_clock::now() - start);
    });
    // Closing only after the command reached the emulator puts the close inside the wait.
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCommands().size() == 1; }));
    form->CloseComPort1();
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    const auto [state, waited] = worker.get();
    EXPECT_EQ(state, kvx::RECV_NOP);
    EXPECT_LT(waited, 30s);  // woken by the close, long before its time-out
}

TEST_F(TransportTest, NothingIsWrittenForAnEmptyCommandOrAClosedPort) {
    // The empty command and the closed port both give NOP, and the empty byte log shows neither
    // wrote anything.
    EXPECT_EQ(Send(QString()), kvx::RECV_NOP);
    form->CloseComPort1();
    EXPECT_EQ(Send(QStringLiteral("nop")), kvx::RECV_NOP);
    EXPECT_EQ(emu.ReceivedBytes(), "");
}

TEST_F(TransportTest, WriteErrorGivesRecvErrorAndIsLogged) {
    // Makes the emulator's end of the terminal go away.
    emu.Vanish();
    // The worker writes before this thread takes notice of the hang-up (which would close the
    // port and make the command "not sent" instead).
    auto worker = std::async(std::launch::async, [&] {
        QStringList lines;
        return form->SendCmd(QStringLiteral("nop"), 2000, lines);
    });
    // The exchange begins before the write; the hang-up is taken notice of only when this
    // thread processes events again.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Spins without handling events, so the hang-up stays unnoticed until the worker is waiting.
    while (std::chrono::steady_clock::now() < deadline &&
           !form->FLink.Inspect([](const kvx::TAnswerCollector& rx) {
               return rx.FRecvState == kvx::RECV_WAITING;
           })) {
    }
    ASSERT_TRUE(PumpUntil([&] { return worker.wait_for(0s) == std::future_status::ready; }));
    EXPECT_EQ(worker.get(), kvx::RECV_ERROR);
    EXPECT_TRUE(form->mmoLog->toPlainText().contains(QStringLiteral("Write error")));
}

TEST_F(TransportTest, TheWindowKeepsWorkingWhileAWorkerWaits) {
    emu.AddFault(Fault::NoAnswer());
    // A 10 ms timer on this thread counts how often events run during the three-second wait.
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(10);
    EXPECT_EQ(Send(QStringLiteral("nop"), 3000), kvx::RECV_TIMEOUT);
    EXPECT_GT(ticks, 10);
}

TEST_F(TransportTest, TerminatorSplitOverTwoReads) {
    // The answer's terminator comes in two parts 100 ms apart, and the reader must join them.
    emu.AddFault(Fault::SplitTerminator(100ms).ForWord("state"));
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
}

TEST_F(TransportTest, AnswerDeliveredByteByByte) {
    emu.AddFault(Fault::ByteByByte(1ms).ForWord("state"));
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
}

TEST_F(TransportTest, NoiseAndControlBytesAroundAnAnswer) {
    // The length is given because the noise begins with a NUL byte.
    emu.AddFault(Fault::NoiseBefore(std::string("\x00\x1b[2J\x07garbage\n", 14)).ForWord("state"));
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
}

TEST_F(TransportTest, AnswerLongerThanSixtyFourKiBWithoutTerminator) {
    // 200000 bytes with no terminator go past 64 KiB; the exchange times out, and the next one
    // must still parse cleanly.
    emu.AddFault(Fault::LongLine(200000, true).ForWord("state"));
    EXPECT_EQ(Send(QStringLiteral("state"), 500), kvx::RECV_TIMEOUT);
    ASSERT_TRUE(emu.WaitUntilSent(10s));
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
}

TEST_F(TransportTest, TenMegabytesOfRandomBytesDoNotStopTheLink) {
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    std::string noise(10 * 1024 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    emu.InjectCommandBytes(std::move(noise));
    ASSERT_TRUE(PumpUntil([&] { return emu.WaitUntilSent(0ms); }, 120s));
    // Lets the window read everything before the next command is sent.
    PumpUntil([&] { return form->ComPort1->bytesAvailable() == 0; }, 5s);
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_EQ(answer, QStringList{"MODE: FIRM"});
    // The terminal keeps no more than 2000 blocks of the echoed noise.
    EXPECT_LE(form->mmoTerm->document()->blockCount(), 2000);
    // The lines that went are not kept for an undo either.
    EXPECT_EQ(form->mmoTerm->document()->availableUndoSteps(), 0);
}

TEST_F(TransportTest, TerminalEchoesEveryLineUnlessSuspended) {
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    const QString shown = form->mmoTerm->toPlainText();
    // The echo shows the command, each data line after a caret, then the asterisk lines that end
    // the answer.
    EXPECT_TRUE(shown.contains(QStringLiteral("state\n^MODE: FIRM\n*\n* OK")))
        << shown.toStdString();

    form->mmoTerm->clear();
    // With the suspend flag set, the exchange still succeeds but nothing is echoed.
    form->FTermLogSuspend = true;
    EXPECT_EQ(Send(QStringLiteral("state")), kvx::RECV_OK);
    EXPECT_TRUE(form->mmoTerm->toPlainText().isEmpty());
}

}  // namespace
