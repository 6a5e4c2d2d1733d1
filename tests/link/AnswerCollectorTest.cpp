#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <vector>

#include "link/AnswerCollector.h"

using kvx::TAnswerCollector;
using kvx::TRecvState;

namespace {

struct Fed {
    bool answered = false;  // some call reported a completed answer
    QStringList terminal;
};

// Feeds bytes either in one batch or one byte per batch, as a port may deliver them.
Fed Feed(TAnswerCollector& c, const QByteArray& bytes, bool byteByByte, bool suspend = false) {
    Fed fed;
    const auto sink = [&](const QString& line) { fed.terminal << line; };
    if (byteByByte) {
        for (const char b : bytes)
            fed.answered |= c.Receive(QByteArrayView(&b, 1), suspend, sink);
    } else {
        fed.answered = c.Receive(bytes, suspend, sink);
    }
    return fed;
}

QStringList Drain(kvx::TRespQueue& queue) {
    QStringList lines;
    while (queue.Count() > 0)
        lines << queue.Dequeue();
    return lines;
}

struct AnswerCase {
    const char* what;
    QByteArray bytes;
    TRecvState state;  // after the bytes, the exchange having been awaited
    QStringList queued;
    QString leftOver;  // what stays in the received text
};

class AnswerRules : public ::testing::TestWithParam<bool> {};

TEST_P(AnswerRules, AwaitedAnswers) {
    const bool byteByByte = GetParam();
    const AnswerCase cases[] = {
        {"ok with one data line",
         "state\n^MODE: FIRM\n*\n* OK\n",
         kvx::RECV_OK,
         {"MODE: FIRM"},
         ""},
        {"the echo line is never queued, even with ^",
         "^state\n^A\n*\n* OK\n",
         kvx::RECV_OK,
         {"A"},
         ""},
        {"unmarked lines of an ok answer are skipped",
         "x\nnoise\n^A\n*\n* OK\n",
         kvx::RECV_OK,
         {"A"},
         ""},
        {"a bare ^ is an empty line; data lines are trimmed",
         "x\n^\n^  B \t\n*\n* OK\n",
         kvx::RECV_OK,
         {"", "B"},
         ""},
        {"fail keeps reason lines of three or more",
         "pget c=X\nUnknown name\nab\n*\n* FAIL\n",
         kvx::RECV_FAIL,
         {"Unknown name"},
         ""},
        {"fail keeps ^ lines with their ^", "x\n^abc\n*\n* FAIL\n", kvx::RECV_FAIL, {"^abc"}, ""},
        {"what follows the terminator waits", "x\n^A\n*\n* OK\nrest", kvx::RECV_OK, {"A"}, "rest"},
        {"backspace removes the last character", "x\n^AB\bC\n*\n* OK\n", kvx::RECV_OK, {"AC"}, ""},
        {"control bytes vanish, TAB and high bytes stay",
         QByteArray("x\n^A") + QByteArray(1, '\0') + "\x1b\tB\xC0\n*\n* OK\n",
         kvx::RECV_OK,
         {QStringLiteral("A\tB\u00C0")},
         ""},
        {"CR ends a line like LF", "x\r^A\n*\n* OK\n", kvx::RECV_OK, {"A"}, ""},
    };
    for (const AnswerCase& c : cases) {
        SCOPED_TRACE(c.what);
        TAnswerCollector collector;
        collector.BeginExchange(u"state");
        const Fed fed = Feed(collector, c.bytes, byteByByte);
        EXPECT_EQ(collector.FRecvState, c.state);
        EXPECT_EQ(fed.answered, c.state == kvx::RECV_OK || c.state == kvx::RECV_FAIL);
        EXPECT_EQ(Drain(collector.FRespQueue), c.queued);
        EXPECT_EQ(collector.FReceived1, c.leftOver);
    }
}

INSTANTIATE_TEST_SUITE_P(OneBatchAndByteByByte, AnswerRules, ::testing::Bool());

TEST(AnswerCollector, OkTerminatorWinsWhenBothStandInOneBatch) {
    TAnswerCollector c;
    c.BeginExchange(u"state");
    EXPECT_TRUE(Feed(c, "x\nbad\n*\n* FAIL\n^v\n*\n* OK\n", false).answered);
    EXPECT_EQ(c.FRecvState, kvx::RECV_OK);
    EXPECT_EQ(Drain(c.FRespQueue), QStringList{"v"});
}

TEST(AnswerCollector, OneTerminatorPerBatch) {
    TAnswerCollector c;
    c.BeginExchange(u"state");
    EXPECT_TRUE(Feed(c, "a\n^1\n*\n* OK\nb\n^2\n*\n* OK\n", false).answered);
    EXPECT_EQ(Drain(c.FRespQueue), QStringList{"1"});
    EXPECT_EQ(c.FReceived1, QStringLiteral("b\n^2\n*\n* OK\n"));
}

TEST(AnswerCollector, AnswerNobodyAwaitsIsDroppedAndCut) {
    for (const TRecvState state : {kvx::RECV_NOP, kvx::RECV_TIMEOUT, kvx::RECV_OK}) {
        TAnswerCollector c;
        c.FRecvState = state;
        EXPECT_FALSE(Feed(c, "late\n^A\n*\n* OK\nnext", false).answered);
        EXPECT_EQ(c.FRecvState, state);
        EXPECT_EQ(c.FRespQueue.Count(), 0);
        EXPECT_EQ(c.FReceived1, QStringLiteral("next"));
    }
}

// "A" timed out; the unit's next answers come while "B" is awaited, each batch on its own.
TEST(AnswerCollector, AnswersAfterATimeout) {
    using std::chrono::hours;
    using std::chrono::milliseconds;
    struct Case {
        const char* what;
        milliseconds lateFor;  // how long A's late answer stays likely
        std::vector<QByteArray> batches;
        QStringList queued;  // B's answer, as taken
    };
    const Case cases[] = {
        {"while A's answer is likely, one without B's echo is taken for A's",
         hours(1),
         {"\n^first\n*\n* OK\n", "\n^second\n*\n* OK\n"},
         {"second"}},
        {"afterwards an answer without B's echo is B's",
         milliseconds(0),
         {"\n^first\n*\n* OK\n"},
         {"first"}},
        {"A's answer is never B's",
         milliseconds(0),
         {"A\n^a\n*\n* OK\n", "B\n^b\n*\n* OK\n"},
         {"b"}},
        {"A's late FAIL answer before B's OK answer",
         hours(1),
         {"A\nBusy now\n*\n* FAIL\nB\n^b\n*\n* OK\n"},
         {"b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAnswerCollector collector;
        collector.BeginExchange(u"A");
        collector.TimedOut(c.lateFor);
        collector.BeginExchange(u"B");
        for (const QByteArray& batch : c.batches)
            Feed(collector, batch, false);
        EXPECT_EQ(collector.FRecvState, kvx::RECV_OK);
        EXPECT_EQ(Drain(collector.FRespQueue), c.queued);
    }
}

// A command of several lines is answered, and echoed, by its first line with text in it: a late
// answer echoing that line is known for the late one's.
TEST(AnswerCollector, TheEchoOfACommandIsItsFirstLineWithText) {
    for (const char16_t* command : {u"a", u" a \r\nb", u"\r\n\n  a\rb", u"\n \r\ta\n"}) {
        SCOPED_TRACE(QString::fromUtf16(command).toStdString());
        TAnswerCollector collector;
        collector.BeginExchange(command);
        collector.TimedOut(std::chrono::milliseconds(0));
        collector.BeginExchange(u"c");
        EXPECT_FALSE(Feed(collector, "a\n^late\n*\n* OK\n", false).answered);
        EXPECT_TRUE(Feed(collector, "c\n^own\n*\n* OK\n", false).answered);
        EXPECT_EQ(Drain(collector.FRespQueue), QStringList{"own"});
    }
}

TEST(AnswerCollector, CrLfLineEndsNeverFormATerminator) {
    // CR and LF each become an LF, so "*" CR LF "* OK" is no terminator: the unit ends its
    // lines with LF alone.
    TAnswerCollector c;
    c.BeginExchange(u"state");
    EXPECT_FALSE(Feed(c, "x\r\n^A\r\n*\r\n* OK\r\n", false).answered);
    EXPECT_EQ(c.FRecvState, kvx::RECV_WAITING);
}

TEST(AnswerCollector, BackspaceOnEmptyTextChangesNothing) {
    TAnswerCollector c;
    Feed(c, "\b\b", true);
    EXPECT_TRUE(c.FReceived1.isEmpty());
    EXPECT_EQ(c.FTermRxIdx, 0u);
    Feed(c, "ab\b", false);
    EXPECT_EQ(c.FReceived1, QStringLiteral("a"));
    EXPECT_EQ(c.FTermRxIdx, 1u);
}

TEST(AnswerCollector, TextOverSixtyFourKiBWithoutTerminatorIsDropped) {
    TAnswerCollector c;
    c.BeginExchange(u"state");
    Feed(c, QByteArray(70000, 'x'), false);
    EXPECT_EQ(c.FReceived1.size(), 70000);
    // The next batch starts over, so an answer in it is still found.
    EXPECT_TRUE(Feed(c, "\n^A\n*\n* OK\n", false).answered);
    EXPECT_EQ(Drain(c.FRespQueue), QStringList{"A"});
}

TEST(AnswerCollector, TerminalEcho) {
    TAnswerCollector c;
    // Every CR and every LF ends a line, so CR LF gives an empty line after each line.
    EXPECT_EQ(Feed(c, "abc\r\ndef\r\n", false).terminal, (QStringList{"abc", "", "def", ""}));

    // A line that fills the buffer shows as 4092 characters and "...".
    const Fed longLine = Feed(c, QByteArray(5000, 'y') + "\nz\n", false);
    ASSERT_EQ(longLine.terminal.size(), 2);
    EXPECT_EQ(longLine.terminal[0], QString(4092, u'y') + QStringLiteral("..."));
    EXPECT_EQ(longLine.terminal[1], QStringLiteral("z"));

    // Suspended: nothing is shown, but the line still ends.
    EXPECT_TRUE(Feed(c, "hidden\n", false, true).terminal.isEmpty());
    EXPECT_EQ(c.FTermRxIdx, 0u);
    EXPECT_EQ(Feed(c, "seen\n", false).terminal, QStringList{"seen"});
}

TEST(AnswerCollector, ResetForgetsEverything) {
    TAnswerCollector c;
    c.BeginExchange(u"state");
    Feed(c, "x\n^A\n*\n* OK\npartial", false);
    c.Reset();
    EXPECT_EQ(c.FRecvState, kvx::RECV_NOP);
    EXPECT_TRUE(c.FReceived1.isEmpty());
    EXPECT_EQ(c.FRespQueue.Count(), 0);
    EXPECT_EQ(c.FTermRxIdx, 0u);
}

TEST(RespQueue, TakingFromAnEmptyQueueThrows) {
    kvx::TRespQueue q;
    EXPECT_THROW(q.Dequeue(), std::out_of_range);
}

}  // namespace
