// The command transport of the main window: one command and its answer at a time.
#include <QPlainTextEdit>
#include <QScrollBar>
#include <array>
#include <cerrno>
#include <cstring>

#include "app/MainForm.h"
#include "link/HangUp.h"
#include "link/PortError.h"
#include "text/LangText.h"
#include "ui/TextViewLines.h"

using kvx::GetLangText;
using kvx::TRecvState;

namespace {

// The kinds of error Qt reports from reading an open port: the device behind it went away, or a
// read found nothing and Qt took the kind from whatever errno an earlier call left.
bool ReadFailed(const QSerialPort& port, QSerialPort::SerialPortError error) {
    return port.isOpen() &&
           (error == QSerialPort::ResourceError || error == QSerialPort::ReadError);
}

// A port error that means the device behind the port went away. The error's kind alone does not
// tell: a hung-up terminal may read as either kind, and so may a port that is still there. So the
// descriptor itself is asked.
bool PortFailed(const QSerialPort& port, QSerialPort::SerialPortError error) {
    return ReadFailed(port, error) && kvx::HasHungUp(static_cast<int>(port.handle()));
}

// Received bytes are taken in steps of the driver's input buffer, so that a flood is handled in
// bounded steps between which the window keeps working.
constexpr qint64 kInputBufferSize = 8192;
constexpr int kTermMaxLines = 2000;

}  // namespace

void TMainForm::BuildPorts() {
    ComPort1 = new QSerialPort(this);
    ComPort1->setObjectName(QStringLiteral("ComPort1"));
    ComPort1->setReadBufferSize(kInputBufferSize);
    connect(ComPort1, &QSerialPort::readyRead, this, &TMainForm::ComPort1RxChar);

    ComPort2 = new QSerialPort(this);
    ComPort2->setObjectName(QStringLiteral("ComPort2"));
    // What waits unread stays with the driver, not in an ever-growing buffer of ours.
    ComPort2->setReadBufferSize(64 * 1024);
    connect(ComPort2, &QSerialPort::readyRead, this, &TMainForm::ComPort2RxChar);

    for (QSerialPort* port : {ComPort1, ComPort2}) {
        connect(
            port, &QSerialPort::errorOccurred, this,
            [this, port](QSerialPort::SerialPortError error) { ComPortError(*port, error); },
            Qt::QueuedConnection);
    }
}

void TMainForm::ComPortError(QSerialPort& port, QSerialPort::SerialPortError error) {
    // A port whose device went away can do nothing more; closing it wakes a waiting command.
    if (PortFailed(port, error)) {
        LogPortGone(port);
        PortGone(&port);
        return;
    }
    // The port is still there. But when Qt's read notification finds nothing to read (another
    // reader of the device took the bytes) and errno says EAGAIN or EIO from an earlier call,
    // Qt reports a resource error and stops watching the port until the port is read again;
    // with no more readyRead the port would never be read and every command would time out.
    // The port's own receive handler reads it: that has Qt watch the port again and takes
    // whatever bytes wait, as a readyRead would.
    if (ReadFailed(port, error)) {
        if (&port == ComPort1)
            ComPort1RxChar();
        else
            ComPort2RxChar();
    }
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
    return FLink.SendCmd(Command, Timeout, Lines);
}

void TMainForm::ComPort1WriteFailed(int error) {
    ComPort1Exception(ComPort1, error == EIO ? QSerialPort::ResourceError : QSerialPort::WriteError,
                      QStringLiteral("Write error"), error,
                      QString::fromLocal8Bit(std::strerror(error)));
}

bool TMainForm::OpenComPort1(const QString& name) {
    if (!OpenUnitPort(*ComPort1, name))
        return false;
    FLink.Attach(static_cast<int>(ComPort1->handle()));
    return true;
}

void TMainForm::ComPort1RxChar() {
    // Into a buffer of this call's own: a read per answer allocates nothing.
    std::array<char, kInputBufferSize> buffer;
    const qint64 read = ComPort1->read(buffer.data(), kInputBufferSize);
    if (read <= 0)
        return;
    QStringList termLines;
    FLink.Receive(QByteArrayView(buffer.data(), read), FTermLogSuspend,
                  [&termLines](const QString& line) { termLines << line; });
    AddTermLines(termLines);
    // What is left is taken in the next step, after the window has handled its other events.
    if (ComPort1->bytesAvailable() > 0 && !FComPort1ReadQueued) {
        FComPort1ReadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                FComPort1ReadQueued = false;
                ComPort1RxChar();
            },
            Qt::QueuedConnection);
    }
}

void TMainForm::AddTermLines(const QStringList& lines) {
    if (lines.isEmpty())
        return;
    // One insertion per batch of received bytes.
    kvx::AppendLines(*mmoTerm, lines, kTermMaxLines);
    mmoTerm->verticalScrollBar()->setValue(mmoTerm->verticalScrollBar()->maximum());
}

void TMainForm::CloseComPort1() {
    // Detached first: a waiting command wakes with RECV_NOP and no new one writes to the port.
    FLink.Detach();
    if (ComPort1->isOpen())
        ComPort1->close();
}

void TMainForm::LogPortGone(const QSerialPort& port) {
    if (FSkipLogExceptions)
        return;
    // The unit's port by the name the user saw when connecting.
    QString name = &port == ComPort1 ? FSerialPort.Port1.Name : FSerialPort.Port2.Name;
    if (name.isEmpty())
        name = port.portName();
    // Not the system's text: for a port whose device went away that is whatever error came
    // last ("Resource temporarily unavailable"), while what happened is known.
    LogError(QStringLiteral("%1 (%2)").arg(
        name,
        GetLangText(QStringLiteral("DeviceDisconnected"), QStringLiteral("Устройство отключено"))));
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
