// Connection, disconnection and automatic reconnection of the main window.
#include <QAction>
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QThread>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "link/DeviceSource.h"
#include "link/LinkLog.h"
#include "link/PortAccess.h"
#include "link/PortDiscovery.h"
#include "link/SelectDeviceDialog.h"
#include "text/LangText.h"

using kvx::GetLangText;

namespace {

constexpr int kReconnectPeriodMs = 800;
constexpr int kReconnectReArms = 5;
constexpr int kClockPeriodMs = 1000;
constexpr int kFirstStateDelayMs = 1200;
constexpr int kOpenAttempts = 3;

// What to do about a port the user may not open: join the group that may read and write it,
// or give the seat's user the unit's ports with the udev rule; both take a new login.
QString AccessRemedy(const QString& node) {
    if (const std::optional<QString> group = kvx::GroupWithPortAccess(node))
        return GetLangText(QStringLiteral("PortAccessJoinGroup"),
                           QStringLiteral("Войдите в группу «%1» (sudo usermod -aG %1 $USER) или "
                                          "установите правило packaging/60-kvx7.rules, затем "
                                          "войдите в систему заново."))
            .arg(*group);
    return GetLangText(QStringLiteral("PortAccessInstallRule"),
                       QStringLiteral("Установите правило packaging/60-kvx7.rules, затем войдите в "
                                      "систему заново."));
}

// What the user can do about a port that would not open; empty when nothing.
QString RefusalRemedy(const QString& node, QSerialPort::SerialPortError error) {
    switch (kvx::ClassifyPortRefusal(error == QSerialPort::PermissionError,
                                     kvx::ReadWriteAccessError(node))) {
        case kvx::TPortRefusal::NoPermission:
            return AccessRemedy(node);
        case kvx::TPortRefusal::HeldByAnother:
            // Rights would not help: the port is in use.
            return GetLangText(QStringLiteral("PortHeldByAnotherProgram"),
                               QStringLiteral("Порт занят другой программой: закройте её и "
                                              "подключитесь снова."));
        case kvx::TPortRefusal::Other:
            break;
    }
    return {};
}

}  // namespace

void TMainForm::SetDeviceSource(std::shared_ptr<kvx::DeviceSource> source) {
    const bool listening = FDevNotify;
    UnregisterDevNotify();
    FDeviceSource = std::move(source);
    if (listening)
        RegisterDevNotify();
}

void TMainForm::ActionConnectExecute() {
    // An identification that is still finishing (its unit went away) would otherwise run
    // beside the new one.
    if (FConnected || FUILocked || FIdentifying)
        return;
    FLostSerialPort1 = 0;
    FLostSerialPort2 = 0;
    Connect();
}

void TMainForm::ActionDisconnectExecute() {
    if (FConnected && !FUILocked)
        Disconnect();
}

void TMainForm::Connect() {
    if (FConnected)
        return;
    try {
        std::vector<kvx::TPortItem> units;
        kvx::GetComPortInfo(*FDeviceSource, units, kvx::gpiDetails | kvx::gpiSorted);
        if (units.empty()) {
            const QString text = GetLangText(QStringLiteral("DeviceNotFound"),
                                             QStringLiteral("Устройство не обнаружено!"));
            LogError(text);
            MsgError(text);
            return;
        }
        mmoLog->clear();
        mmoTerm->clear();
        int index = 0;
        if (units.size() > 1) {
            Log(QStringLiteral("%1: %2")
                    .arg(GetLangText(QStringLiteral("FoundDevices"),
                                     QStringLiteral("Найдено устройств")))
                    .arg(units.size()));
            QList<QPair<QString, QString>> items;
            for (const kvx::TPortItem& unit : units)
                items.append({unit.Port1.Name, unit.Port1.FrendlyName});
            index = kvx::ShowSelectDeviceDialog(this, items);
        }
        if (index < 0 || index >= static_cast<int>(units.size()))
            return;
        Log(QStringLiteral("%1: %2").arg(
            GetLangText(QStringLiteral("ConnectingTo"), QStringLiteral("Подключение к")),
            units[static_cast<size_t>(index)].Port1.Name));
        FConnecting = false;
        Connect(units[static_cast<size_t>(index)]);
    } catch (...) {
        // Connecting reports what went wrong itself; nothing escapes into the event loop.
    }
}

bool TMainForm::OpenUnitPort(QSerialPort& port, const QString& portName) {
    const QString node = FDeviceSource && !portName.startsWith(QLatin1Char('/'))
                             ? FDeviceSource->DevicePath(portName)
                             : portName;
    if (OpenSerialPort(port, node))
        return true;
    if (!FSkipLogExceptions) {
        QString text = QStringLiteral("%1 %2 (%3)")
                           .arg(GetLangText(QStringLiteral("CannotOpenPort"),
                                            QStringLiteral("Не удалось открыть порт")),
                                node, port.errorString());
        if (const QString remedy = RefusalRemedy(node, port.error()); !remedy.isEmpty())
            text += QStringLiteral(". ") + remedy;
        LogError(text);
    }
    return false;
}

void TMainForm::Connect(const kvx::TPortItem& Port) {
    LockUI(true);
    FConnected = false;
    CloseComPort2();
    CloseComPort1();
    StatusBar1->setPanelText(4, QString());
    FSerialPort.Assign(&Port);

    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        FLastErr = false;
        OpenComPort1(FSerialPort.Port1.Name);
        QThread::msleep(10);
        FConnected = ComPort1->isOpen();
        if (FConnected && FSerialPort.DevType == 1 && FSerialPort.Port2.No > 0) {
            // Without its log port the unit still works; its log stream is then missing.
            FSkipLogExceptions = true;
            if (!OpenUnitPort(*ComPort2, FSerialPort.Port2.Name)) {
                QThread::msleep(100);
                OpenUnitPort(*ComPort2, FSerialPort.Port2.Name);
            }
            FSkipLogExceptions = false;
            if (!ComPort2->isOpen()) {
                // Not an error of the connection, but the fitter should know why the unit's
                // own log stays empty.
                Log(QStringLiteral("%1: %2 (%3)")
                        .arg(GetLangText(QStringLiteral("LogPortNotOpened"),
                                         QStringLiteral("Журнал устройства не показывается")),
                             FSerialPort.Port2.Name, ComPort2->errorString()));
            }
        }
        if (FConnected)
            break;
        CloseComPort2();
        CloseComPort1();
        QThread::msleep(100);
    }

    ShowConnectionState(FConnected);
    if (FConnected) {
        FConnecting = true;
        if (!DeviceIdentify()) {
            FConnecting = false;
            FConnected = false;
            CloseComPort2();
            CloseComPort1();
            ShowConnectionState(false);
        }
    }
    if (!FConnected) {
        FConnecting = false;
        FReconnecting = false;
        UnLockUI();
    }
}

void TMainForm::Disconnect() {
    LockUI(true);
    FConnected = false;
    CloseComPort2();
    CloseComPort1();
    ShowConnectionState(false);
    UnLockUI();
}

void TMainForm::CloseComPort2() {
    FSkipLogExceptions = true;
    if (ComPort2->isOpen())
        ComPort2->close();
    FLogLines.Reset();
    FSkipLogExceptions = false;
}

void TMainForm::ShowConnectionState(bool Connected) {
    const auto fit = [this](int panel, const QString& text, const QString& measure) {
        // Room for the text as the bar's font draws it, plus the panel's borders.
        const int extra = 2 * StatusBar1->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12;
        StatusBar1->setPanelText(panel, text);
        StatusBar1->setPanelWidth(panel,
                                  StatusBar1->fontMetrics().horizontalAdvance(measure) + extra);
    };
    if (Connected) {
        FConnectDateTime = QDateTime::currentDateTime();
        StatusBar1->setPanelText(0, QStringLiteral("1"));
        if (ComPort1->isOpen())
            fit(1, FSerialPort.Port1.Name, FSerialPort.Port1.Name);
        if (ComPort2->isOpen())
            fit(2, FSerialPort.Port2.Name, FSerialPort.Port2.Name);
        fit(3, QStringLiteral("???"), QStringLiteral("FIRM"));
        fit(5, QStringLiteral("00:00:00"), QStringLiteral("000:00:00:00"));
        StatusBar1Resize();
        ActionDisconnect->setVisible(true);
        ActionConnect->setVisible(false);
        // Connecting holds the interface locked until identification ends: its unlock enables
        // what the identified unit allows.
        ApplyEnableRule();
        FDevName.clear();
        FDevState = kvx::TSTATE_UNKNOWN;
        FRDP = 255;
        FHWVersion = 0;
        FBLVersion = 0;
        FFWVersion = 0;
        FBLUnSecure = FFWUnSecure = FBLCorrupted = FFWCorrupted = false;
        FDevSN = 0;
        SetWindowTimer(kTimerClock, kClockPeriodMs);
        SetWindowTimer(kTimerFirstState, kFirstStateDelayMs);
    } else {
        KillWindowTimer(kTimerFirstState);
        StopStateRequest();
        KillWindowTimer(kTimerClock);
        StatusBar1->setPanelText(0, QStringLiteral("0"));
        for (int panel : {1, 2, 3, 5}) {
            StatusBar1->setPanelText(panel, QString());
            StatusBar1->setPanelWidth(panel, 0);
        }
        StatusBar1Resize();
        ActionConnect->setVisible(true);
        ActionDisconnect->setVisible(false);
        if (gboxErrCodesWarn != nullptr)
            gboxErrCodesWarn->hide();
        if (lblLogMode != nullptr)
            lblLogMode->hide();
        FLogAutoscroll = true;
        chkLogAutoscroll->setChecked(true);
        FSkipLogExceptions = false;
        ClearStatePage();
    }
    for (QLineEdit* edit : {edtHWID, edtHWName, edtHWVersion, edtBLVersion, edtFWVersion,
                            edtSerialNo, edtIMEI, edtICCID, edtIMSI})
        edit->clear();
    if (lblStatFwVer != nullptr)
        lblStatFwVer->clear();
    for (QLabel* icon : {imgRP, imgBL, imgFW})
        icon->hide();
    FSBPanelUnderCursor = -1;
    StatusBar1->update();
}

void TMainForm::RegisterDevNotify() {
    if (FDevNotify || !FDeviceSource)
        return;
    connect(FDeviceSource.get(), &kvx::DeviceSource::DeviceArrived, this,
            [this] { WMDeviceChange(TDeviceChange::Arrival); });
    connect(FDeviceSource.get(), &kvx::DeviceSource::DeviceRemoved, this,
            [this] { WMDeviceChange(TDeviceChange::Removal); });
    FDeviceSource->StartNotifications();
    FDevNotify = true;
}

void TMainForm::UnregisterDevNotify() {
    if (!FDevNotify)
        return;
    FDeviceSource->StopNotifications();
    disconnect(FDeviceSource.get(), nullptr, this, nullptr);
    FDevNotify = false;
}

void TMainForm::WMDeviceChange(TDeviceChange change) {
    try {
        if (change == TDeviceChange::Removal && ComPort1->isOpen()) {
            // A port counts as present only while it still belongs to the connected unit: on
            // this system a port number goes to whichever device comes first.
            const int present =
                kvx::CheckPortsPresent(*FDeviceSource, FSerialPort.Port1.No, FSerialPort.Port2.No,
                                       kvx::UsbSerial(FSerialPort.Port1.InstanceID));
            if (ComPort2->isOpen() && (present & 2) == 0)
                LogPortLost();
            if ((present & 1) == 0)
                CommandPortLost();
        } else if (change == TDeviceChange::Arrival && !ComPort1->isOpen() &&
                   FLostSerialPort1 != 0) {
            ArmReconnection();
        }
    } catch (...) {
        // A notice that cannot be handled changes nothing.
        qCWarning(lcLink) << "a device-change notice failed";
    }
}

void TMainForm::ArmReconnection() {
    SetWindowTimer(kTimerReconnect, kReconnectPeriodMs);
    FReconnectTries = kReconnectReArms;
}

void TMainForm::CommandPortLost() {
    // The unit is remembered by its USB serial number, not by its port numbers, which the
    // system may give another device meanwhile. The loss is remembered until the unit is
    // reconnected or the user connects by hand; the tries themselves run only for a few seconds
    // after each arrival (six tries 800 ms apart).
    FLostSerialPort1 = FSerialPort.Port1.No;
    FLostSerialPort2 = FSerialPort.Port2.No;
    FLostUnitSerial = kvx::UsbSerial(FSerialPort.Port1.InstanceID);
    FOtherUnitReported.clear();
    Log(GetLangText(QStringLiteral("ConnectionLost"), QStringLiteral("Связь потеряна...")));
    FReconnectTries = 0;
    DisconnectKeepingError();
    // Its removal and return may both have been noticed before the port hung up: no arrival
    // is then left to start the tries.
    if (kvx::FindLostUnit(*FDeviceSource, FLostUnitSerial, FLostSerialPort1).unit)
        ArmReconnection();
}

void TMainForm::DisconnectKeepingError() {
    // Disconnecting locks the interface, which empties the error panel; the reason the unit was
    // dropped stays in view.
    const QString error = StatusBar1->panelText(4);
    Disconnect();
    StatusBar1->setPanelText(4, error);
}

void TMainForm::LogPortLost() {
    CloseComPort2();
    StatusBar1->setPanelText(2, QString());
}

void TMainForm::PortGone(QSerialPort* port) {
    // The device went away under an open port. The system's removal notice may come later than
    // the port's own error, when the port is already closed and the notice no longer counts as
    // a loss; so the loss is taken from the port, and the unit's return reconnects it.
    if (port == ComPort1 && ComPort1->isOpen()) {
        if (FConnected)
            CommandPortLost();
        else
            CloseComPort1();
    } else if (port == ComPort2 && ComPort2->isOpen()) {
        LogPortLost();
    }
}

void TMainForm::ReconnectTry() {
    KillWindowTimer(kTimerReconnect);
    if (FLostSerialPort1 == 0 || ComPort1->isOpen())
        return;
    if (FConnecting || FIdentifying) {
        // An identification still runs: look again later without using up a try.
        SetWindowTimer(kTimerReconnect, kReconnectPeriodMs);
        return;
    }
    const kvx::TLostUnitSearch search =
        kvx::FindLostUnit(*FDeviceSource, FLostUnitSerial, FLostSerialPort1);
    if (search.unit) {
        FReconnecting = true;
        Connect(*search.unit);
    } else if (!search.other.isEmpty() && search.other != FOtherUnitReported) {
        // Said once per unit: the tries go on, for the lost unit only.
        FOtherUnitReported = search.other;
        Log(QStringLiteral("%1 (%2): %3")
                .arg(FSerialPort.Port1.Name, search.other,
                     GetLangText(QStringLiteral("AnotherDeviceOnPort"),
                                 QStringLiteral("другое устройство, связь с ним не "
                                                "восстанавливается"))));
    }
    if (FReconnectTries > 0) {
        --FReconnectTries;
        SetWindowTimer(kTimerReconnect, kReconnectPeriodMs);
    }
}
