#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>

#include "link/RecvState.h"

namespace kvx {

// The answer lines of the last exchange, oldest first.
class TRespQueue {
public:
    int Count() const { return static_cast<int>(lines_.size()); }
    void Enqueue(QString line) { lines_.push_back(std::move(line)); }
    // Takes the oldest line; taking from an empty queue is an error of the caller.
    QString Dequeue();
    const QString& Peek() const;
    void Clear() { lines_.clear(); }

private:
    std::deque<QString> lines_;
};

// The receive side of the command transport: collects what the unit sends on the command port
// until an answer ends with a line "*" and a line "* OK" or "* FAIL", queues the answer's lines
// while one is awaited, and hands every received line to the terminal echo. Not thread-safe: the
// command link holds its receive lock around every call.
//
// An answer that comes after its command timed out is never taken for a later command's answer:
// the unit echoes each command as the first line of its answer. An answer that carries the echo
// of a command that timed out is dropped whenever it comes; and for as long again as the
// timed-out command was given, an answer that does not carry the echo of the command just sent
// is dropped too, since a late answer whose beginning came before that command was sent has lost
// its echo. After that an answer without the awaited echo is taken, so a unit that once answered
// nothing and does not echo every command exactly is heard again.
class TAnswerCollector {
public:
    static constexpr int kTermLineCapacity = 4096;
    static constexpr qsizetype kMaxReceived = 65535;

    using TermLineSink = std::function<void(const QString& line)>;

    // One batch of received bytes. Each CR or LF ends a terminal line, handed to termLine unless
    // termLogSuspend. Returns true when an awaited answer has just completed. The cost is linear
    // in the bytes received, however the answer is split into batches.
    bool Receive(QByteArrayView bytes, bool termLogSuspend, const TermLineSink& termLine);

    // `command` is about to be written: forget everything and await its answer.
    void BeginExchange(QStringView command);
    // The awaited answer did not come in time; it may still come, and is then dropped. For
    // `lateFor` from now an answer without the echo of the command then awaited counts as it.
    void TimedOut(std::chrono::milliseconds lateFor);
    // The command port closed: no exchange, nothing received, nothing late to expect.
    void Reset();
    // The lines of the answer taken, oldest first; the queue is empty afterwards.
    QStringList TakeAnswer();

    TRecvState FRecvState = RECV_NOP;
    QString FReceived1;
    TRespQueue FRespQueue;
    std::array<char16_t, kTermLineCapacity> FTermRxBuf{};
    quint32 FTermRxIdx = 0;

private:
    struct Terminator {
        qsizetype pos = -1;  // its first LF in FReceived1; -1 when none
        qsizetype length = 0;
        bool ok = false;
    };
    // The terminator that ends the next answer in FReceived1, scanning only what was not
    // scanned before.
    Terminator FindTerminator();
    void EndTermLine(bool termLogSuspend, const TermLineSink& termLine);
    void QueueAnswer(QStringView text, bool ok);
    // Where the last line of text that is the awaited command's echo begins; -1 when none.
    qsizetype FindEcho(QStringView text) const;
    // True when text, an answer up to its terminator, is taken for the answer of a command that
    // timed out; that command's late answer is then no longer awaited.
    bool TakeLateAnswer(QStringView text);
    // Cuts the received text up to the end of the terminator.
    void CutThrough(const Terminator& t);

    // Where the next terminator search starts: text before it holds no terminator start.
    qsizetype scanFrom_ = 0;
    // The first line of the command awaited, as the unit echoes it.
    QString expectedEcho_;
    // A command that timed out and whose answer may still arrive.
    struct LateAnswer {
        QString echo;
        // Until then an answer without the awaited echo counts as this one's.
        std::chrono::steady_clock::time_point echoLessUntil;
    };
    // Oldest first. Bounded, so that a unit silent for ever cannot make it grow without end.
    std::deque<LateAnswer> lateAnswers_;
    static constexpr std::size_t kMaxLateAnswers = 1024;
};

}  // namespace kvx
