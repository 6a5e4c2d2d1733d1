// Identification of the connected unit: who it is, which program it runs, the state of its
// images, and its modem identity.
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <array>
#include <span>
#include <utility>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "config/ParamValues.h"
#include "link/AnswerFields.h"
#include "link/LinkLog.h"
#include "services/ModemInfo.h"
#include "text/LangText.h"

using kvx::GetLangText;

namespace {

// The trouble-code area of the serial flash; its first record tells whether any is stored.
constexpr quint32 kTroubleCodeArea = 0x83000;
constexpr int kTroubleCodeRecordSize = 16;

// Draws the named icon as a square the height of the label, which is 20 pixels for the icons made
// by NewStateIcon; it sets the tooltip and shows the label.
void ShowIcon(QLabel* label, kvx::IconSet& icons, const char* icon, const QString& hint) {
    label->setPixmap(icons.Icon(QLatin1String(icon)).pixmap(label->height(), label->height()));
    label->setToolTip(hint);
    label->show();
}

// A version of 0 means the image was not reported, so its icon stays hidden, as
// ShowConnectionState left it. A corrupted image shows only the warning, even when it is also
// unsecure.
void ShowImageState(QLabel* label, kvx::IconSet& icons, quint32 version, bool unsecure,
                    bool corrupted) {
    if (version == 0)
        return;
    if (corrupted)
        ShowIcon(label, icons, "warning",
                 GetLangText(QStringLiteral("Corrupted"), QStringLiteral("Повреждён!")));
    else if (unsecure)
        ShowIcon(label, icons, "shield_red",
                 GetLangText(QStringLiteral("InSecure"), QStringLiteral("Не защищён!")));
    else
        ShowIcon(label, icons, "shield_green",
                 GetLangText(QStringLiteral("Verified"), QStringLiteral("Проверен!")));
}

}  // namespace

// Versions, ID and RDP go straight into the fields. The name goes through a local, so FDevName is
// written only on the UI thread.
bool TMainForm::ParseHWInfo(const QString& Line) {
    QString name;
    const bool ok = kvx::ParseHWInfo(Line, name, FHWVersion, FHWID, FRDP);
    // The status bar's hint reads the name at any time on the UI thread.
    if (IsUiThread())
        FDevName = name;
    else
        Synchronize([&] { FDevName = name; });
    return ok;
}

// The state is always overwritten, so a line that fails leaves TSTATE_UNKNOWN rather than the
// previous unit's state.
bool TMainForm::ParseDevState(const QString& Line) {
    kvx::TDevState state = kvx::TSTATE_UNKNOWN;
    const bool ok = kvx::ParseDevState(Line, state);
    FDevState = state;
    return ok;
}

// The parser starts from the current value. During identification IdentifyWorker has already
// zeroed it.
bool TMainForm::ParseSerialNumber(const QString& Line) {
    quint64 serialNumber = FDevSN;
    const bool ok = kvx::ParseSerialNumber(Line, serialNumber);
    FDevSN = serialNumber;
    return ok;
}

// Both images are copied in and back because one line fills only one of them. The version answer's
// second line calls this again and keeps what the first line set.
bool TMainForm::ParseVersion(const QString& Line) {
    kvx::TImageVersion bl{FBLVersion, FBLUnSecure, FBLCorrupted};
    kvx::TImageVersion fw{FFWVersion, FFWUnSecure, FFWCorrupted};
    const bool ok = kvx::ParseVersion(Line, bl, fw);
    FBLVersion = bl.version;
    FBLUnSecure = bl.unsecure;
    FBLCorrupted = bl.corrupted;
    FFWVersion = fw.version;
    FFWUnSecure = fw.unsecure;
    FFWCorrupted = fw.corrupted;
    return ok;
}

bool TMainForm::ParseMCUID(const QString& Line) {
    return kvx::ParseMCUID(Line, FUID);
}

// FIdentifying is set before the worker starts, so connecting and refreshing refuse, and
// ReconnectTry postpones. True means only that the worker started; the outcome arrives through
// FinishIdentification.
bool TMainForm::DeviceIdentify() {
    FIdentifying = true;
    try {
        StartWorker([this] { IdentifyWorker(); });
        return true;
    } catch (...) {
        FIdentifying = false;
        return false;
    }
}

// The interface stays locked until FinishIdentification unlocks it, or is unlocked at once when no
// worker could start.
void TMainForm::btnCommonRefreshClick() {
    if (!FConnected || FUILocked || FIdentifying)
        return;
    LockUI(true);
    if (!DeviceIdentify())
        UnLockUI();
}

// Runs on the worker thread. The identity fields are zeroed first, so a step that fails shows
// nothing rather than the previous unit's values.
void TMainForm::IdentifyWorker() {
    bool identified = false;
    try {
        StopUnLockUITimer();
        QThread::msleep(200);
        FTermLogSuspend = true;
        FHWID = 0;
        FDevSN = 0;
        FBLVersion = FFWVersion = 0;
        FBLUnSecure = FFWUnSecure = FBLCorrupted = FFWCorrupted = false;
        FFWCurrenVersion = 0;
        FDevIMEI.clear();
        FDevICCID.clear();
        FDevIMSI.clear();
        FLogMode = 0;
        FUID.fill(0);

        // Identification runs even while another sequence (periodic polling) holds the lock;
        // the two then take turns command by command.
        const bool locked = FCommLock.try_lock();
        // The inner catch ensures the command lock is released even when a step throws.
        try {
            identified = IdentifySteps();
        } catch (...) {
            qCWarning(lcLink) << "identification failed with an exception";
            identified = false;
        }
        // The lock is released only when try_lock won it; otherwise another sequence still owns
        // it.
        if (locked)
            FCommLock.unlock();

        // The outcome is shown and the identification ended in one step on the UI thread, so
        // that nothing the window learns meanwhile (the unit's loss, say) falls between them.
        Synchronize([this, identified] {
            // A failed identification drops the connection but keeps the error panel's text in
            // view.
            if (!identified) {
                LogError(GetLangText(QStringLiteral("CannotIdentifyDevice"),
                                     QStringLiteral("Не удалось идентифицировать устройство!")));
                DisconnectKeepingError();
            } else if (FConnected) {
                ShowIdentity();
            }
            // else the unit went away at the last moment: its loss has been shown instead.
            FinishIdentification();
        });
    } catch (...) {
        // The window is closing: nothing is left to show.
        FTermLogSuspend = false;
        FConnecting = false;
    }
    // Cleared after the UI step returns, so a reconnect try that arrives meanwhile is postponed
    // rather than run beside this one.
    FIdentifying = false;
}

// Every command reuses lines, and answered requires RECV_OK and at least one line. The chain
// short-circuits, so the first command or parse that fails ends identification. The second version
// line is optional: an answer holding only "BL: ..." is accepted, and the firmware version stays
// 0.
bool TMainForm::IdentifySteps() {
    QStringList lines;
    const auto answered = [this, &lines](const QString& command, int timeout) {
        return SendCmd(command, timeout, lines) == kvx::RECV_OK && !lines.isEmpty();
    };
    if (!(answered(QStringLiteral("?"), 2000) && ParseHWInfo(lines[0]) &&
          answered(QStringLiteral("state"), 2000) && ParseDevState(lines[0]) &&
          answered(QStringLiteral("sn"), 2000) && ParseSerialNumber(lines[0]) &&
          answered(QStringLiteral("version"), 3000) && ParseVersion(lines[0]) &&
          (lines.size() < 2 || ParseVersion(lines[1]))))
        return false;
    FFWCurrenVersion = FFWVersion;
    // Optional; a missing answer leaves FUID zeroed.
    if (answered(QStringLiteral("mcuid"), 1500))
        ParseMCUID(lines[0]);

    FThereAreErrorCodes = false;
    // The constants go out in decimal, e.g. "sfrd a=536576 l=16".
    if (answered(QStringLiteral("sfrd a=%1 l=%2").arg(kTroubleCodeArea).arg(kTroubleCodeRecordSize),
                 3000)) {
        std::array<quint8, kTroubleCodeRecordSize> record{};
        // A record that does not parse leaves the flag false. Any byte other than 0xFF means codes
        // are stored.
        if (kvx::ParseHexData(lines[0], std::span<quint8>(record)))
            FThereAreErrorCodes =
                std::any_of(record.begin(), record.end(), [](quint8 b) { return b != 0xFF; });
    }

    // Modem identity and log mode are read only in FIRM state; in BOOT they keep the empty values
    // IdentifyWorker set.
    if (FDevState == kvx::TSTATE_FIRM) {
        const kvx::ModemInfo modem = kvx::ReadModemInfo(*this);
        FDevIMEI = modem.IMEI;
        FDevICCID = modem.ICCID;
        FDevIMSI = modem.IMSI;
        if (answered(QStringLiteral("pget c=log"), 2000)) {
            quint8 mode = 0;
            FLogMode = kvx::GetValueU8(lines[0], mode) ? mode : 0;
        }
    }
    if (FStateTabActive)
        DoStateRequest();
    // Success depends only on the four required answers; the optional steps above never fail
    // identification.
    return true;
}

// Runs on the UI thread inside the worker's Synchronize call.
void TMainForm::FinishIdentification() {
    FTermLogSuspend = false;
    if (FReconnecting) {
        FReconnecting = false;
        // Clearing the lost unit stops later arrivals from arming reconnection. After a failure it
        // is kept, so the tries go on.
        if (FConnected) {
            FLostSerialPort1 = 0;
            FLostSerialPort2 = 0;
            FLostUnitSerial.clear();
            FReconnectTries = 0;
            FConnectEvent.Set();
            Log(GetLangText(QStringLiteral("ConnectionRestored"),
                            QStringLiteral("Связь восстановлена...")));
        } else {
            Log(GetLangText(QStringLiteral("CannotRestoreConnection"),
                            QStringLiteral("Не удалось восстановить связь...")));
        }
    }
    // A firmware file chosen meanwhile is checked against the unit now identified; one whose
    // identification failed keeps it chosen, for the next opening.
    if (std::exchange(FFirmware.FFWLoadPending, false) && FConnected)
        LoadFirmwareFile();
    FConnecting = false;
    // Unlocking comes last, so the rules it applies see the identified unit.
    UnLockUI();
}

void TMainForm::ShowIdentity() {
    edtHWName->setText(FDevName);
    edtIMEI->setText(FDevIMEI);
    edtICCID->setText(FDevICCID);
    edtIMSI->setText(FDevIMSI);
    if (gboxErrCodesWarn != nullptr)
        gboxErrCodesWarn->setVisible(FThereAreErrorCodes);
    ApplyGnssSearchModeRule();
    // An ID of 0 is shown as an empty field.
    edtHWID->setText(FHWID != 0 ? QString::number(FHWID) : QString());
    edtHWVersion->setText(kvx::FormatVersion16(FHWVersion));
    edtBLVersion->setText(kvx::FormatVersion32(FBLVersion));
    edtFWVersion->setText(kvx::FormatVersion32(FFWVersion));
    if (lblStatFwVer != nullptr)
        lblStatFwVer->setText(FFWVersion != 0
                                  ? QStringLiteral("FW: v") + kvx::FormatVersion32(FFWVersion)
                                  : QString());
    edtSerialNo->setText(kvx::FormatSerialNumber(FDevSN));
    ShowImageState(imgBL, FIcons, FBLVersion, FBLUnSecure, FBLCorrupted);
    ShowImageState(imgFW, FIcons, FFWVersion, FFWUnSecure, FFWCorrupted);
    // 255, as set on connecting, means the line had no RDP field. 0 shows unlocked, and any other
    // level shows locked.
    if (FRDP != 255)
        ShowIcon(imgRP, FIcons, FRDP == 0 ? "unlocked" : "locked",
                 QStringLiteral("RDP: %1").arg(FRDP));
    StatusBar1->setPanelText(3, FDevState == kvx::TSTATE_FIRM   ? QStringLiteral("FIRM")
                                : FDevState == kvx::TSTATE_BOOT ? QStringLiteral("BOOT")
                                                                : StatusBar1->panelText(3));
    // Another unit than the one identified before: the editor starts from the defaults.
    if (!FSerialNumber.isEmpty() && FSerialNumber != edtSerialNo->text() &&
        FSettings.DefaultOnConnect) {
        LoadDefaultConfig();
        ConfigToControls(FConfig.FConfigData);
    }
    // Remembered for the comparison at the next identification.
    FSerialNumber = edtSerialNo->text();
    ShowLogMode();
    FSBPanelUnderCursor = -1;
}
