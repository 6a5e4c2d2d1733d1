#pragma once

#include <QByteArrayView>
#include <QString>
#include <array>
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
// window holds FRecvLock around every call.
class TAnswerCollector {
public:
    static constexpr int kTermLineCapacity = 4096;
    static constexpr qsizetype kMaxReceived = 65535;

    using TermLineSink = std::function<void(const QString& line)>;

    // One batch of received bytes. Each CR or LF ends a terminal line, handed to termLine unless
    // termLogSuspend. Returns true when an awaited answer has just completed.
    bool Receive(QByteArrayView bytes, bool termLogSuspend, const TermLineSink& termLine);

    // A command is about to be written: forget everything and await its answer.
    void BeginExchange();
    // The command port closed: no exchange, nothing received.
    void Reset();

    TRecvState FRecvState = RECV_NOP;
    QString FReceived1;
    TRespQueue FRespQueue;
    std::array<char16_t, kTermLineCapacity> FTermRxBuf{};
    quint32 FTermRxIdx = 0;

private:
    void EndTermLine(bool termLogSuspend, const TermLineSink& termLine);
    void QueueAnswer(QStringView text, bool ok);
};

}  // namespace kvx
