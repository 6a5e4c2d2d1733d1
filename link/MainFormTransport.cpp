// The command transport of the main window: one command and its answer at a time.
#include <fcntl.h>
#include <unistd.h>

#include <QPlainTextEdit>
#include <QScrollBar>
#include <cstring>

#include "app/MainForm.h"
#include "link/HangUp.h"
#include "link/PortError.h"
#include "link/WriteAll.h"
#include "ui/TextViewLines.h"

using kvx::TRecvState;

namespace {

// A port error that means the device behind the port went away. A hung-up terminal may read
// as an ordinary read error (the read returns 0 and leaves an unrelated errno), so the
// descriptor itself is asked.
bool PortFailed(const QSerialPort& port, QSerialPort::SerialPortError error) {
    if (!port.isOpen())
        return false;
    if (error == QSerialPort::ResourceError)
        return true;
    return error == QSerialPort::ReadError && kvx::HasHungUp(static_cast<int>(port.handle()));
}

constexpr int kDefaultTimeoutMs = 3000;
// A command that the port cannot take within this time is a write error.
constexpr int kWriteTimeoutMs = 100;
constexpr int kTermMaxLines = 2000;

// The line as it goes on the wire: one byte per character (its low eight bits), every CR turned
// into LF, and one LF at the end.
QByteArray CommandLineBytes(const QString& command) {
    QByteArray bytes;
    bytes.reserve(command.size() + 1);
    for (const QChar c : command)
        bytes.append(c == u'\r' ? '\n' : static_cast<char>(c.unicode() & 0xFF));
    bytes.append('\n');
    return bytes;
}

}  // namespace

void TMainForm::BuildPorts() {
    ComPort1 = new QSerialPort(this);
    ComPort1->setObjectName(QStringLiteral("ComPort1"));
    connect(ComPort1, &QSerialPort::readyRead, this, &TMainForm::ComPort1RxChar);
    // A port whose device went away can do nothing more; closing it wakes a waiting command.
    connect(
        ComPort1, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) {
            if (PortFailed(*ComPort1, error)) {
                LogPortFailure(*ComPort1);
                PortGone(ComPort1);
            }
        },
        Qt::QueuedConnection);

    ComPort2 = new QSerialPort(this);
    ComPort2->setObjectName(QStringLiteral("ComPort2"));
    // What waits unread stays with the driver, not in an ever-growing buffer of ours.
    ComPort2->setReadBufferSize(64 * 1024);
    connect(ComPort2, &QSerialPort::readyRead, this, &TMainForm::ComPort2RxChar);
    connect(
        ComPort2, &QSerialPort::errorOccurred, this,
        [this](QSerialPort::SerialPortError error) {
            if (PortFailed(*ComPort2, error)) {
                LogPortFailure(*ComPort2);
                PortGone(ComPort2);
            }
        },
        Qt::QueuedConnection);
}

bool TMainForm::OpenSerialPort(QSerialPort& port, const QString& name) {
    port.setPortName(name);
    port.setBaudRate(QSerialPort::Baud115200);
    port.setDataBits(QSerialPort::Data8);
    port.setParity(QSerialPort::NoParity);
    port.setStopBits(QSerialPort::OneStop);
    port.setFlowControl(QSerialPort::NoFlowControl);
    if (!port.open(QIODevice::ReadWrite))
        return false;
    // Not every device has modem lines (a pseudo-terminal has none); without them the lines
    // simply stay as they are.
    port.setDataTerminalReady(false);
    port.setRequestToSend(false);
    port.clearError();
    return true;
}

TRecvState TMainForm::SendCmd(const QString& Command, int Timeout, QStringList& Lines) {
    std::lock_guard send(FSendLock);
    Lines.clear();
    const TRecvState state = SendCmd(Command, Timeout);
    std::lock_guard recv(FRecvLock);
    while (FRespQueue.Count() > 0)
        Lines << FRespQueue.Dequeue();
    return state;
}

TRecvState TMainForm::SendCmd(const QString& Command, int Timeout) {
    std::lock_guard send(FSendLock);
    if (Command.isEmpty())
        return kvx::RECV_NOP;
    try {
        const QByteArray line = CommandLineBytes(Command);
        int port = -1;
        {
            // The exchange begins under FRecvLock, so no answer is taken before it began. The
            // worker writes to a duplicate of the port's descriptor, outside the lock: the UI
            // thread never waits for a slow write, and a port closed meanwhile cannot hand
            // its descriptor number to another file under the writer.
            std::lock_guard recv(FRecvLock);
            if (FComPort1Handle < 0)
                return kvx::RECV_NOP;
            FLinkRx.BeginExchange();
            FRecvEvent.Reset();
            port = ::fcntl(FComPort1Handle, F_DUPFD_CLOEXEC, 0);
        }
        const int writeError = port < 0 ? errno : kvx::WriteAll(port, line, kWriteTimeoutMs);
        if (port >= 0)
            ::close(port);
        if (writeError != 0) {
            ComPort1Exception(
                ComPort1, writeError == EIO ? QSerialPort::ResourceError : QSerialPort::WriteError,
                QStringLiteral("Write error"), writeError,
                QString::fromLocal8Bit(std::strerror(writeError)));
        }

        const bool signalled = FRecvEvent.WaitFor(Timeout > 0 ? Timeout : kDefaultTimeoutMs);
        std::lock_guard recv(FRecvLock);
        if (!signalled)
            FLinkRx.FRecvState = kvx::RECV_TIMEOUT;
        return FLinkRx.FRecvState;
    } catch (...) {
        return kvx::RECV_ERROR;
    }
}

bool TMainForm::OpenComPort1(const QString& name) {
    if (!OpenUnitPort(*ComPort1, name))
        return false;
    std::lock_guard recv(FRecvLock);
    FComPort1Handle = static_cast<int>(ComPort1->handle());
    return true;
}

void TMainForm::ComPort1RxChar() {
    const QByteArray bytes = ComPort1->readAll();
    if (bytes.isEmpty())
        return;
    bool answered = false;
    QStringList termLines;
    {
        std::lock_guard recv(FRecvLock);
        answered = FLinkRx.Receive(bytes, FTermLogSuspend,
                                   [&termLines](const QString& line) { termLines << line; });
    }
    if (answered)
        FRecvEvent.Set();
    AddTermLines(termLines);
}

void TMainForm::AddTermLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    // One insertion per batch of received bytes: only the newest lines can stay in the view.
    const qsizetype first = std::max<qsizetype>(0, lines.size() - kTermMaxLines);
    mmoTerm->appendPlainText(lines.mid(first).join(QLatin1Char('\n')));
    kvx::DropOldestLines(*mmoTerm, kTermMaxLines);
    mmoTerm->verticalScrollBar()->setValue(mmoTerm->verticalScrollBar()->maximum());
}

void TMainForm::CloseComPort1() {
    {
        std::lock_guard recv(FRecvLock);
        FComPort1Handle = -1;
        if (ComPort1->isOpen())
            ComPort1->close();
        FLinkRx.Reset();
    }
    FRecvEvent.Set();
}

void TMainForm::LogPortFailure(const QSerialPort& port) {
    if (FSkipLogExceptions)
        return;
    // The unit's port by the name the user saw when connecting.
    QString name = &port == ComPort1 ? FSerialPort.Port1.Name : FSerialPort.Port2.Name;
    if (name.isEmpty())
        name = port.portName();
    LogError(QStringLiteral("%1 (%2)").arg(name, port.errorString()));
}

void TMainForm::ComPort1Exception(QSerialPort* Sender, QSerialPort::SerialPortError Kind,
                                  const QString& PortMessage, qint64 SystemCode,
                                  const QString& SystemMessage) {
    Q_UNUSED(Sender);
    if (!FSkipLogExceptions) {
        QString system = SystemMessage.trimmed();
        system.replace(QLatin1Char('\r'), QLatin1Char(' '));
        system.remove(QLatin1Char('\n'));
        LogError(QStringLiteral("%1 (%2)").arg(PortMessage, system));
    }
    throw kvx::EComPortError(Kind, SystemCode > 0 ? SystemCode : 0, PortMessage.toStdString());
}
