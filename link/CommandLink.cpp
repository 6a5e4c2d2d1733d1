#include "link/CommandLink.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <utility>

#include "link/LinkLog.h"
#include "link/WriteAll.h"
#include "storage/Fd.h"

Q_LOGGING_CATEGORY(lcLink, "kvx.link")

namespace kvx {

struct TCommandLink::TPortWriter {
    explicit TPortWriter(int port) : fd(::fcntl(port, F_DUPFD_CLOEXEC, 0)), error(fd ? 0 : errno) {}

    Fd fd;
    int error;  // why there is no duplicate: every command reports it as its write error
};

TCommandLink::TCommandLink(WriteErrorHandler onWriteError)
    : onWriteError_(std::move(onWriteError)) {}

void TCommandLink::Attach(int fd) {
    auto port = std::make_shared<const TPortWriter>(fd);
    std::lock_guard recv(FRecvLock);
    // The previous connection's duplicate goes with its last sender.
    FComPort1 = std::move(port);
    FLinkRx.Reset();
}

void TCommandLink::Detach() {
    std::shared_ptr<const TPortWriter> closing;
    std::lock_guard recv(FRecvLock);
    // Closed once the lock is released (destroyed after the guard), or by a sender still
    // writing to it, once its write is over.
    closing = std::exchange(FComPort1, nullptr);
    // An answer completed just before the port went (a unit restarts once it has acknowledged
    // "rst" or a firmware image) stays for the sender waiting on it; anything else ends as
    // RECV_NOP. Nothing more is sent until the next Attach, which starts afresh.
    if (FLinkRx.FRecvState != RECV_OK && FLinkRx.FRecvState != RECV_FAIL)
        FLinkRx.Reset();
    // Set under the lock: a sender that begins its next exchange afterwards resets it first.
    FRecvEvent.Set();
}

bool TCommandLink::Attached() const {
    std::lock_guard recv(FRecvLock);
    return FComPort1 != nullptr;
}

void TCommandLink::Receive(QByteArrayView bytes, bool termLogSuspend,
                           const TAnswerCollector::TermLineSink& termLine) {
    std::lock_guard recv(FRecvLock);
    // The event is set while the lock is held, so that it can never wake the exchange after
    // the one it was set for: that one begins by resetting it under the same lock.
    if (FLinkRx.Receive(bytes, termLogSuspend, termLine))
        FRecvEvent.Set();
}

QByteArray TCommandLink::CommandLineBytes(const QString& command) {
    QByteArray bytes(command.size() + 1, Qt::Uninitialized);
    char* out = bytes.data();
    for (const QChar c : command)
        *out++ = c == u'\r' ? '\n' : static_cast<char>(c.unicode() & 0xFF);
    *out = '\n';
    return bytes;
}

TRecvState TCommandLink::SendCmd(const QString& command, int timeoutMs, QStringList& lines) {
    std::lock_guard send(FSendLock);
    lines.clear();
    if (command.isEmpty())
        return RECV_NOP;
    try {
        const QByteArray line = CommandLineBytes(command);
        std::shared_ptr<const TPortWriter> port;
        {
            // The exchange begins under the receive lock, so no answer is taken before it
            // began. The write goes outside the lock, so the receiving thread never waits for a
            // slow write.
            std::lock_guard recv(FRecvLock);
            if (FComPort1 == nullptr)
                return RECV_NOP;
            FLinkRx.BeginExchange(command);
            FRecvEvent.Reset();
            port = FComPort1;
        }
        const int writeError =
            port->fd ? WriteAll(port->fd.get(), line, kWriteTimeoutMs) : port->error;
        // Let go before the wait: a port that closes meanwhile closes at once.
        port.reset();
        if (writeError != 0) {
            if (onWriteError_)
                onWriteError_(writeError);
            return RECV_ERROR;
        }

        const std::chrono::milliseconds timeout(timeoutMs > 0 ? timeoutMs : kDefaultTimeoutMs);
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            const bool signalled = FRecvEvent.WaitUntil(deadline);
            std::lock_guard recv(FRecvLock);
            if (FLinkRx.FRecvState != RECV_WAITING) {
                // The answer's lines are taken before the lock is released: the next exchange,
                // of this sequence or of one interleaved with it, starts from an empty queue.
                if (FLinkRx.FRecvState == RECV_OK || FLinkRx.FRecvState == RECV_FAIL)
                    lines = FLinkRx.TakeAnswer();
                return FLinkRx.FRecvState;
            }
            if (!signalled) {
                // A unit that did not answer in this time is expected to answer late within as
                // long again, if at all.
                FLinkRx.TimedOut(timeout);
                return RECV_TIMEOUT;
            }
            // Woken while the answer is still awaited: wait on until the deadline.
        }
    } catch (...) {
        // The write-error handler raises the port's error after reporting it.
        qCWarning(lcLink) << "command" << command.left(64) << "failed with an exception";
        return RECV_ERROR;
    }
}

}  // namespace kvx
