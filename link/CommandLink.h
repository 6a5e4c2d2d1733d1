// The command transport without its port: one command and its answer at a time. Whoever owns the
// port attaches its descriptor, feeds every batch of received bytes to Receive (on one thread),
// and detaches it before closing; any number of worker threads send through SendCmd. The window
// owns one for its command port; tests own one over an emulated unit's port.
#pragma once

#include <QByteArrayView>
#include <functional>
#include <memory>
#include <mutex>

#include "link/AnswerCollector.h"
#include "link/CommandChannel.h"
#include "link/Event.h"

namespace kvx {

class TCommandLink final : public CommandChannel {
public:
    // Called on the sending thread when a command cannot be written, with the errno; it may
    // throw (the window logs the error and raises it). The command's result is RECV_ERROR.
    using WriteErrorHandler = std::function<void(int error)>;

    static constexpr int kDefaultTimeoutMs = 3000;
    // A command that the port cannot take within this time is a write error.
    static constexpr int kWriteTimeoutMs = 100;

    explicit TCommandLink(WriteErrorHandler onWriteError = {});

    // The port is open on fd (not owned; non-blocking): commands may be sent. The link writes
    // through a duplicate of its own, made here once for the connection.
    void Attach(int fd);
    // The port is about to close: nothing more is written, and a waiting command returns
    // RECV_NOP at once.
    void Detach();
    bool Attached() const;

    // One batch of bytes received on the port. Terminal lines go to termLine (unless
    // termLogSuspend) while the receive lock is held, so it must only take them.
    void Receive(QByteArrayView bytes, bool termLogSuspend,
                 const TAnswerCollector::TermLineSink& termLine);

    TRecvState SendCmd(const QString& command, int timeoutMs, QStringList& lines) override;

    // The line as it goes on the wire: one byte per character (its low eight bits), every CR
    // turned into LF, and one LF at the end.
    static QByteArray CommandLineBytes(const QString& command);

    // Runs f(collector) under the receive lock, for a look at the receive state.
    template <class F>
    auto Inspect(F&& f) const {
        std::lock_guard recv(FRecvLock);
        return f(FLinkRx);
    }

    // Lock order when nested: the window's FCommLock, then FSendLock, then FRecvLock. The
    // receiving thread takes only FRecvLock, and only briefly.
    std::recursive_mutex FSendLock;  // one SendCmd at a time
    mutable std::recursive_mutex FRecvLock;
    TEvent FRecvEvent;  // the awaited answer is complete, or the port was detached

private:
    // The link's duplicate of the attached port's descriptor. A sender holds it across its write:
    // the port may close on the receiving thread meanwhile, and the duplicate then stays open
    // until the write is over, so that its number never goes to another file under the writer.
    struct TPortWriter;

    WriteErrorHandler onWriteError_;
    TAnswerCollector FLinkRx;                      // under FRecvLock
    std::shared_ptr<const TPortWriter> FComPort1;  // under FRecvLock; none while detached
};

}  // namespace kvx
