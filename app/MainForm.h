#pragma once

#include <QBasicTimer>
#include <QColor>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QSerialPort>
#include <QStringList>
#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "app/LogLineAssembler.h"
#include "app/TextBinding.h"
#include "config/ConfigPart.h"
#include "config/EditorPart.h"
#include "link/CommandChannel.h"
#include "link/CommandLink.h"
#include "link/DevState.h"
#include "link/Event.h"
#include "link/Identity.h"
#include "link/PortItem.h"
#include "services/BlackBoxPart.h"
#include "services/FirmwarePart.h"
#include "services/StatePart.h"
#include "services/TerminalPart.h"
#include "services/TroubleCodesPart.h"
#include "storage/StartRecovery.h"
#include "ui/FileDialog.h"
#include "ui/IconSet.h"
#include "ui/QtTranslation.h"
#include "ui/Settings.h"
#include "ui/Styles.h"
#include "ui/UiThread.h"
#include "vehicledb/VehicleDbPart.h"

class QAction;
class QDialog;
class QMenu;
class QMenuBar;
class QToolBar;
class QTabWidget;
class QFrame;
class QProgressBar;
class QPlainTextEdit;
class QComboBox;
class QTextEdit;
class QPainter;
class QCheckBox;
class QPushButton;
class QLineEdit;
class QLabel;
class QGroupBox;

namespace kvx {
class DeviceSource;
class TFilteredLineEdit;
class FrameClock;
class PanelStatusBar;
class ProgressGauge;
class ServiceLogView;
struct VehicleInputs;
class ApplicationEvents;
struct TStateView;
}  // namespace kvx

// The tool's one main window. It owns the shared state of every subsystem; its methods are
// defined in the folder of the subsystem that owns them (link/MainFormConnection.cpp, ...).
// Controls carry their objectName so that tests and screenshots can find them.
class TMainForm : public QMainWindow, public kvx::CommandChannel {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* parent = nullptr);
    ~TMainForm() override;

    // ---- Start-up and shutdown -------------------------------------------------------------
    // Runs once, after construction and before the window is shown.
    void FormCreate();
    // True when a close request may proceed.
    bool FormCloseQuery();
    void FormClose();
    void FormDestroy();

    // ---- Frame -----------------------------------------------------------------------------
    void ActionExitExecute();
    void ActionAboutExecute();
    // Second way to drive the progress panel: 1 = start with maximum lParam and show,
    // 2 = position lParam while shown, anything else = hide.
    void WMProgress(quintptr wParam, qintptr lParam);
    // Hands a turn of the wheel from the window system to what lies under the pointer rather than
    // to the focused control, and up through what holds it (kvx::WheelOffers); while the pointer
    // stands where a turn scrolled a page, to that page again (kvx::TWheelLatch). Returns true
    // when the turn was handled here.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
    void ApplyLanguage();
    // Opens the settings dialog; does nothing while the interface is locked.
    void ActionSettingsExecute();
    // Redraws the orientation picture for the chosen orientation (inverted under the dark style).
    void cbOrientationChange();

    // ---- Connection -----------------------------------------------------------------------
    void ActionConnectExecute();
    void ActionDisconnectExecute();
    // Lists the units, lets the user choose among several, and connects.
    void Connect();
    // Opens the ports of a unit and starts its identification.
    void Connect(const kvx::TPortItem& Port);
    void ShowConnectionState(bool Connected);
    // A USB device came or went.
    enum class TDeviceChange { Arrival, Removal };
    void WMDeviceChange(TDeviceChange change);
    // Where the unit's ports are found; replaced by tests and the developer program before
    // FormCreate.
    void SetDeviceSource(std::shared_ptr<kvx::DeviceSource> source);
    // Opens a port of the unit by its port name; false (with the reason logged, unless muted)
    // when it cannot be opened.
    bool OpenUnitPort(QSerialPort& port, const QString& portName);

    // ---- Identification ---------------------------------------------------------------------
    // Starts the identification worker; false when it could not be started.
    bool DeviceIdentify();
    void btnCommonRefreshClick();
    bool ParseHWInfo(const QString& Line);
    bool ParseDevState(const QString& Line);
    bool ParseSerialNumber(const QString& Line);
    bool ParseVersion(const QString& Line);
    bool ParseMCUID(const QString& Line);

    // ---- Steps of start-up and closing that other subsystems own --------------------------
    void Disconnect();
    void LockUI(bool lock);
    // Enables the device controls by the rule for the unit's state, or none of them while the
    // interface is locked. Every change of their enabled state goes through here.
    void ApplyEnableRule();
    void InstallLogViewHook();
    void LoadProgramSettings();
    void SaveProgramSettings();
    void StyleStart();
    void ResetControlsToDefaults();
    // Fills FConfigData from "Defaults.xml" in the program folder, else the built-in defaults.
    void LoadDefaultConfig();
    // Shows the configuration in force (FConfig.FConfigData).
    void ConfigToControls();
    void StopStateRequest();
    void DoStateRequest();
    void FirstStateRequest();
    void ClearStatePage();
    void ShowLogMode();
    void ApplyGnssSearchModeRule();
    void UnregisterDevNotify();
    void CloseComPort2();
    void CloseComPort1();

    // ---- State polling, the state page and the state report ----------------------------
    // Starts periodic polling every Interval ms when it is allowed and the box is ticked.
    void StartStateRequest(int Interval);
    void btnStateRequestClick();
    void chkStateRequestClick();
    void edtStateRequestTimeChange();
    void tsStateShow();
    void tsStateHide();
    // Both report buttons: tag 0 copies the report to the clipboard, tag 1 saves it to a file.
    void btnCopyStateToClipboardClick(int Tag);
    kvx::StatePart FState;
    // ---- Trouble codes and device status -------------------------------------------------------
    void ActionReadStatusExecute();
    void ActionReadTroubleCodesExecute();
    void ActionClearTroubleCodesExecute();
    kvx::TroubleCodesPart FTroubleCodes;
    // ---- Vehicle database -------------------------------------------------------------------
    // Checks the vehicle's values and inserts or updates its row in the database.
    void btnWriteDataBaseClick();
    // Opens the database viewer.
    void btnViewDataBaseClick();
    // The values the vehicle write takes, as the window's controls show them.
    kvx::VehicleInputs VehicleInputs() const;
    // ---- Configuration editor (config/) -----------------------------------------------------
    // Shows a record in the editor; false when a step failed (the earlier controls keep their
    // new values).
    bool ConfigToControls(const kvx::TConfigData& Config);
    // Takes the editor back into Config, step by step; false after a refusal, a No to the
    // question, or a failure (the fields of the earlier steps are written).
    bool ControlsToConfig(kvx::TConfigData& Config);
    void chkGnssSearchModeDefaultClick();
    void cbMSDFormatVersionChange();
    // Selects a mounting position (clamped to 0..23) and draws its picture.
    void SetUnitOrientation(int Position);
    void btnOrientationLeftClick();
    void btnOrientationRightClick();
    // Key handlers set Key to the null character to refuse it; change handlers clean the text.
    void edtEGTSServerAddressKeyPress(QLineEdit* Sender, QChar& Key);
    void edtEGTSServerAddressChange(QLineEdit* Sender);
    void edtMSDSMSPhoneNumberKeyPress(QLineEdit* Sender, QChar& Key);
    void edtMSDSMSPhoneNumberChange(QLineEdit* Sender);
    void edtVehicleVINKeyPress(QLineEdit* Sender, QChar& Key);
    void edtVehicleVINChange(QLineEdit* Sender);
    kvx::EditorPart FEditor;

    // ---- Log view --------------------------------------------------------------------------
    // One line in the log view; any thread, returns when the line is shown.
    void Log(const QString& S);
    // The same for an error; the first error since the last connection attempt also goes to
    // the status bar.
    void LogError(const QString& S);

    // ---- Command transport (worker threads send, the UI thread receives) -------------------
    // Sends one command over the command port and waits up to Timeout ms (3000 when 0 or less)
    // for its answer, whose lines it returns in Lines (see kvx::CommandChannel). Worker threads
    // only.
    kvx::TRecvState SendCmd(const QString& Command, int Timeout, QStringList& Lines) override;
    void ComPort1RxChar();
    void ComPort2RxChar();
    // Shows the unit's log lines received but not shown yet.
    void FlushLogLines();
    // Logs a port error (unless muted) and throws kvx::EComPortError to the code that used the
    // port; any thread.
    [[noreturn]] void ComPort1Exception(QSerialPort* Sender, QSerialPort::SerialPortError Kind,
                                        const QString& PortMessage, qint64 SystemCode,
                                        const QString& SystemMessage);
    // A command could not be written to the command port: logs and raises the port error.
    [[noreturn]] void ComPort1WriteFailed(int error);
    // Applies the fixed serial settings and opens a port; false when it cannot be opened.
    static bool OpenSerialPort(QSerialPort& port, const QString& name);
    // Opens the command port (ComPort1) by the unit's port name (or a device path); false when it
    // cannot be opened.
    bool OpenComPort1(const QString& name);

    // ---- Modem information and command terminal ------------------------------------------
    void btnModemInfoRequestClick();
    void btnTermSendClick();
    // A key typed in the command line; true when it is taken here and goes no further.
    bool edtTermCmdKeyPress(QChar Key);
    void btnTermClearClick();

    // ---- Restart and erase of the data area ----------------------------------------------
    void ActionRestartExecute();
    void ActionFormatExecute();

    // ---- Log page and service log pane --------------------------------------------------
    void chkLogAutoscrollClick();
    void chkLogPauseClick();
    void btnClearLogClick();
    void btnSaveLogClick();
    void miReClearClick();
    void miReSaveToFileClick();

    // ---- Status bar ------------------------------------------------------------------------
    void StatusBar1DrawPanel(QPainter& painter, int panel, const QRect& rect);
    void StatusBar1Resize();
    void StatusBar1MouseMove(int X, int Y);

    // ---- Window timers (any thread; expiries reach WMTimer on the UI thread) ---------------
    static constexpr int kTimerUnlock = 15;      // deferred unlock of the interface
    static constexpr int kTimerReconnect = 17;   // automatic reconnection
    static constexpr int kTimerFirstState = 21;  // first state request after connecting
    static constexpr int kTimerClock = 333;      // connection clock
    // How long after a device operation the interface unlocks (the deferred unlock).
    static constexpr int kDeferredUnlockMs = 10;
    // Arms a timer, or re-arms it with the new period; it repeats until killed.
    void SetWindowTimer(int id, int periodMs);
    void KillWindowTimer(int id);
    // The period of an armed timer, 0 when it is not armed; UI thread.
    int WindowTimerPeriod(int id) const;
    void WMTimer(int id);

    // ---- Interface lock and progress panel -----------------------------------------------
    void UnLockUI();           // any thread: asks for an unlock kDeferredUnlockMs later
    void StopUnLockUITimer();  // any thread
    // Any thread. The setup returns when the panel shows the range; a position is left for the
    // gauge's next frame without waiting, and the gauge shows the last one at the latest when
    // the interface unlocks.
    void SetupProgressBar(int MaxValue);
    void SetProgress(int Progress);

    // ---- Device operations ---------------------------------------------------------------
    struct TDeviceOperation {
        bool needsFirmware = false;  // only while the unit runs its application firmware
        bool keepLocked = false;     // a long operation: unlock requests wait for its end
        bool echoTerminal = false;   // its traffic shows in the terminal view
        std::function<void()> run;   // the command sequence, on the worker, under FCommLock
        // A long operation (Read, Write, update, erase, restart, status and trouble codes): the
        // action that starts it, whose caption names it while a close request has to wait for
        // it. The short ones leave it empty.
        const QAction* action = nullptr;
    };
    // Starts an operation on a one-shot worker when a unit is connected and the interface is
    // unlocked (and the firmware runs, where needed); false when a precondition fails.
    bool StartDeviceOperation(TDeviceOperation op);
    // Runs body on a one-shot worker that the window waits for before it is destroyed.
    void StartWorker(std::function<void()> body);
    // Runs fn on the UI thread and waits for it; from a worker of a closing window it throws
    // kvx::EWindowClosing instead. The gauge takes the positions left before the hand-over
    // first, so that a result never shows beside an older position.
    template <class F>
    auto Synchronize(F&& fn) {
        return SynchronizeInFrame([&fn, this]() -> decltype(auto) {
            ShowLatestProgress();
            return fn();
        });
    }
    // As Synchronize, for a step whose changes show with the next frame anyway (lines of the
    // service log pane, the gauge's position), so that gauge and lines show together: the gauge
    // is not brought forward for it. Steps that come faster than frames then cost one repaint
    // per frame, not one each.
    template <class F>
    auto SynchronizeInFrame(F&& fn) {
        if (FClosing && !IsUiThread())
            throw kvx::EWindowClosing();
        return kvx::RunOnUiThread(this, std::forward<F>(fn));
    }
    // UI thread: the gauge shows the last position left.
    void ShowLatestProgress();
    bool IsUiThread() const;

    // ---- Parameter commands (config/MainFormParams.cpp) -----------------------------------
    // One "pget" or "pset" each; worker threads holding FCommLock. Outcomes, FIOError and
    // FSkippedParamList as kvx::TParamCommands gives them.
    kvx::TRecvState GetParamU8(const QString& ParamName, quint8& Value);
    kvx::TRecvState GetParamU16(const QString& ParamName, quint16& Value);
    kvx::TRecvState GetParamU32(const QString& ParamName, quint32& Value);
    kvx::TRecvState GetParamU64(const QString& ParamName, quint64& Value);
    kvx::TRecvState GetParamI32(const QString& ParamName, qint32& Value);
    kvx::TRecvState GetParamStr(const QString& ParamName, std::span<quint8> Value);
    kvx::TRecvState GetParamAPN(const QString& ParamName, kvx::TAPN& Value);
    kvx::TRecvState GetParam8P8(const QString& ParamName, quint16& Value);
    kvx::TRecvState GetParam8P8P16(const QString& ParamName, quint32& Value);
    kvx::TRecvState SetParamU32(const QString& ParamName, quint32 Value);
    kvx::TRecvState SetParamI32(const QString& ParamName, qint32 Value);
    kvx::TRecvState SetParamStr(const QString& ParamName, const QString& Value);
    // FConfigData, FConfigDataTmp, FIOError, FSkippedParamList.
    kvx::ConfigPart FConfig;

    // ---- Configuration read and write, configuration files (config/MainFormConfigIO.cpp) ----
    void ActionReadExecute();
    void ActionWriteExecute();
    void ActionLoadExecute();
    void ActionSaveExecute();
    // The unit's configuration into Config, and the write list from Config to the unit; on a
    // worker, under FCommLock. False with FIOError set, or empty when an error of another kind
    // ended the sequence.
    bool ReadDeviceConfig(kvx::TConfigData& Config);
    bool WriteDeviceConfig(const kvx::TConfigData& Config);

    // ---- Message boxes ---------------------------------------------------------------------
    // Each dims the window, beeps and waits for the box to close; UI thread only.
    void MsgError(const QString& Text);
    void MsgInformation(const QString& Text);
    void MsgNotification(const QString& Text);
    // True only when the answer is Yes; closing the box without a button is No.
    bool MsgConfirmation(const QString& Text);
    // The warning that a close request has to wait for the running long operation. It goes when
    // that operation ends, or comes to a box of its own; the window stays open.
    void MsgRefusedClose(const QString& Text);
    // UI thread; nothing when the warning is not open.
    void CloseRefusedCloseWarning();
    QPointer<QDialog> FRefusedCloseBox;

    // ---- Link objects: locks in the order FCommLock, FLink.FSendLock, FLink.FRecvLock --------
    std::recursive_mutex FCommLock;  // one command sequence at a time
    // The command port's transport: FSendLock, FRecvLock, FRecvEvent and the receive state.
    kvx::TCommandLink FLink;
    kvx::TEvent FConnectEvent;   // an automatic reconnection has been identified
    kvx::TEvent FStateReqEvent;  // wakes the state polling loop
    std::atomic<bool> FTermLogSuspend{false};
    std::atomic<bool> FSkipLogExceptions{false};

    // ---- Connection state -------------------------------------------------------------------
    std::atomic<bool> FConnecting{false};  // ports open, identification still running
    // An identification worker runs, up to its very end (a new connection may clear
    // FConnecting before that).
    std::atomic<bool> FIdentifying{false};
    kvx::TPortItem FSerialPort;                // the unit last connected
    std::atomic<quint16> FLostSerialPort1{0};  // lost command port; 0 = no loss remembered
    std::atomic<quint16> FLostSerialPort2{0};
    QString FLostUnitSerial;     // the lost unit's USB serial number (UI thread)
    QString FOtherUnitReported;  // another unit found on the lost port, already logged
    std::atomic<int> FReconnectTries{0};
    bool FDevNotify = false;  // device notifications registered
    QDateTime FConnectDateTime;
    std::shared_ptr<kvx::DeviceSource> FDeviceSource;

    // ---- Identity of the connected unit ----------------------------------------------------
    // Written by the identification worker only while FIdentifying is set (reset at its start,
    // filled before its hand-over), and by the UI thread when a connection opens, when none
    // runs. Read on the UI thread: in that hand-over, or while no identification runs (the
    // interface is locked during one; a worker asks through a hand-over that waits for its end).
    std::atomic<kvx::TDevState> FDevState{kvx::TSTATE_UNKNOWN};
    QString FDevName;  // UI thread only: identification hands it over
    quint16 FHWVersion = 0;
    quint16 FHWID = 0;
    quint8 FRDP = 255;  // 255 = not reported
    std::atomic<quint64> FDevSN{0};
    quint32 FBLVersion = 0;
    quint32 FFWVersion = 0;
    bool FBLUnSecure = false;
    bool FFWUnSecure = false;
    bool FBLCorrupted = false;
    bool FFWCorrupted = false;
    quint32 FFWCurrenVersion = 0;
    std::array<quint8, 12> FUID{};
    std::atomic<bool> FThereAreErrorCodes{false};
    QString FDevIMEI;
    QString FDevICCID;
    QString FDevIMSI;
    std::atomic<quint8> FLogMode{0};  // written by identification, read by the pages
    QString FSerialNumber;            // as last shown; kept across connections
    std::atomic<bool> FStateTabActive{false};

    // ---- Firmware image and update (services/MainFormFirmware.cpp) -------------------------
    kvx::FirmwarePart FFirmware;
    void ActionOpenFirmwareExecute();
    // Loads the file chosen last and checks it against the identified unit.
    void LoadFirmwareFile();
    void ActionUpdateFirmwareExecute();

    // ---- State -----------------------------------------------------------------------------
    bool FormLoaded = false;
    bool FAllowClossing = false;
    // A close request came while the interface was locked for a short while (connecting,
    // identification); it is carried out on the unlock.
    bool FCloseRequested = false;
    // The long operation that runs now (TDeviceOperation::action), from its start on the UI
    // thread until its worker ends.
    std::atomic<const QAction*> FLongOperation{nullptr};
    std::atomic<bool> FUILocked{false};
    std::atomic<bool> FUIKeepLocked{false};
    std::atomic<bool> FConnected{false};
    std::atomic<bool> FReconnecting{false};
    bool FLogAutoscroll = true;
    bool FLastErr = false;
    bool FLogPause = false;
    bool FPreventLogScroll = false;
    kvx::TLogLineAssembler FLogLines;  // FRxLogBuf, FRxLogIdx
    QStringList FPendingLogLines;
    QBasicTimer FLogFlushTimer;
    bool FLogReadQueued = false;
    bool FComPort1ReadQueued = false;  // the rest of a large batch is taken in the next step
    bool FLogFlooding = false;         // the pending lines filled the view before the last flush
    int FSBPanelUnderCursor = -1;
    kvx::TSettings FSettings;        // the settings in force
    kvx::TSettings FSavedSettings;   // as loaded at start
    QRect FSavedBounds;              // the window's position and size as loaded at start
    bool FSettingsChanged = false;   // "Settings.ini" is written at exit
    bool FTermListModified = false;  // the terminal's command history changed since loading
    QColor FBlueColor{0, 0, 255};
    kvx::QtTranslation FQtTexts;  // Qt's own texts (standard buttons, file dialogs)

    kvx::TerminalPart FTerminal;
    kvx::BlackBoxPart FBlackBox;

    // ---- Controls --------------------------------------------------------------------------
    QToolBar* ToolBar1 = nullptr;
    QMenuBar* MainMenu1 = nullptr;
    QMenu* miDevice = nullptr;
    QMenu* miConfig = nullptr;
    QMenu* miHelp = nullptr;

    QAction* ActionConnect = nullptr;
    QAction* ActionDisconnect = nullptr;
    QAction* ActionLoad = nullptr;
    QAction* ActionSave = nullptr;
    QAction* ActionRead = nullptr;
    QAction* ActionWrite = nullptr;
    QAction* ActionExit = nullptr;
    QAction* ActionAbout = nullptr;
    QAction* ActionRestart = nullptr;
    QAction* ActionFormat = nullptr;
    QAction* ActionOpenFirmware = nullptr;
    QAction* ActionUpdateFirmware = nullptr;
    QAction* ActionSettings = nullptr;
    QAction* ActionReadStatus = nullptr;
    QAction* ActionReadTroubleCodes = nullptr;
    QAction* ActionClearTroubleCodes = nullptr;

    QTabWidget* PageControl1 = nullptr;
    QWidget* tsCommon = nullptr;
    QWidget* tsModem = nullptr;
    QWidget* tsERA = nullptr;
    QWidget* tsERAAccidentRegLite = nullptr;
    QWidget* tsERAGNSS = nullptr;
    QWidget* tsOrientation = nullptr;
    QWidget* tsSound = nullptr;
    QWidget* tsState = nullptr;
    QWidget* tsTerminal = nullptr;
    QWidget* tsLog = nullptr;

    QTabWidget* PageControl2 = nullptr;
    QWidget* tsERACommon = nullptr;
    QWidget* tsERAAccidentReg = nullptr;
    QWidget* tsERAMSD = nullptr;
    QWidget* tsERASMS = nullptr;
    QWidget* tsERATestAndService = nullptr;

    QFrame* pnlProgress = nullptr;
    QProgressBar* Gauge1 = nullptr;
    kvx::ProgressGauge* FProgressGauge = nullptr;  // Gauge1 as operations move it
    // Paces what operations change on the screen: the gauge and the service log pane.
    kvx::FrameClock* FFrames = nullptr;
    kvx::PanelStatusBar* StatusBar1 = nullptr;
    // The pictures of every icon the window shows, each parsed once, when first drawn.
    kvx::IconSet FIcons;

    QPlainTextEdit* mmoTerm = nullptr;
    QComboBox* edtTermCmd = nullptr;  // the command line; its items are the command history
    QPlainTextEdit* mmoLog = nullptr;
    kvx::ServiceLogView* reUpdateLog = nullptr;
    QCheckBox* chkLogAutoscroll = nullptr;
    QCheckBox* chkLogPause = nullptr;
    QPushButton* btnSaveLog = nullptr;
    QPushButton* btnClearLog = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* miReSaveToFile = nullptr;
    QAction* miReClear = nullptr;
    kvx::TFileDialog OpenDialog1{kvx::TFileDialog::Open};
    kvx::TFileDialog SaveDialog1{kvx::TFileDialog::Save};

    // Identity group of the common page and modem information group of the settings page.
    QGroupBox* gboxTerminal = nullptr;
    QLineEdit* edtHWID = nullptr;
    QLineEdit* edtHWName = nullptr;
    QLineEdit* edtHWVersion = nullptr;
    QLineEdit* edtBLVersion = nullptr;
    QLineEdit* edtFWVersion = nullptr;
    QLineEdit* edtSerialNo = nullptr;
    QLabel* imgRP = nullptr;
    QLabel* imgBL = nullptr;
    QLabel* imgFW = nullptr;
    QGroupBox* gboxModemInfo = nullptr;
    QLineEdit* edtIMEI = nullptr;
    QLineEdit* edtICCID = nullptr;
    QLineEdit* edtIMSI = nullptr;
    QPushButton* btnIMEICopy = nullptr;
    QPushButton* btnICCIDCopy = nullptr;
    QPushButton* btnIMSICopy = nullptr;
    // Created with the pages of later subsystems.
    QGroupBox* gboxErrCodesWarn = nullptr;
    QLabel* lblLogMode = nullptr;
    QLabel* lblStatFwVer = nullptr;

    // Device controls of the pages, created with their pages; the lock enables them by rule.
    QCheckBox* cbUpdateMethodOTA = nullptr;
    QPushButton* btnTermSend = nullptr;
    QPushButton* btnCommonRefresh = nullptr;
    QPushButton* btnModemInfoRequest = nullptr;
    QPushButton* btnStateRequest = nullptr;
    QCheckBox* chkStateRequest = nullptr;

    kvx::VehicleDbPart FVehicleDb;

    QSerialPort* ComPort1 = nullptr;  // command port
    QSerialPort* ComPort2 = nullptr;  // log port

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    // The first show fits the window, frame and all, into the work area of its screen.
    void showEvent(QShowEvent* event) override;
    // Registers for device arrival and removal; virtual so that a test can make start-up fail.
    virtual void RegisterDevNotify();

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildPages();
    void BuildTerminalPage();
    // The highlight colour and the service log pane's text colour for the active style.
    void UpdateStyleColours();
    void BuildProgressPanel();
    void BuildStatusBar();
    void BuildPorts();
    void BuildLogPage();
    void BuildCommonPage();
    void BuildIdentityGroup(QWidget* parent);
    void BuildModemInfoGroup(QWidget* parent);
    void BuildStatePage();
    // The state display step: shows FState's records; UI thread.
    void ShowState();
    // The texts and LEDs the state page shows now.
    kvx::TStateView ReadStatePage() const;
    void ShowStatePage(const kvx::TStateView& view);
    void StatePollingWorker(quint64 generation);
    void BuildBlackBoxGroup(QWidget* parent);
    // After a terminal command the unit accepted: the log mode it set, the history.
    void TerminalStep();
    void BuildDiagnosticGroup(QWidget* parent);
    void BuildFirmwareGroup(QWidget* parent);
    void BuildDataBaseGroup(QWidget* parent);
    // The editor's controls on their pages (config/).
    void BuildEditorPages();
    void BuildOrientationPage();
    // Draws the picture of FUnitOrientation in the window's look, unless it shows it already.
    void DrawOrientationPicture();
    void ApplyEditorLanguage();
    // Routes a text box's typed keys and changes through its filter's handlers.
    void InstallInputFilter(kvx::TFilteredLineEdit* edit, kvx::TInputFilter filter);
    // Asks before a record without VIN or vehicle type is taken; true on Yes or when neither is
    // missing.
    bool ConfirmMissingVehicleData(const kvx::TConfigData& Config);
    // The key handlers' common part: refuses a key outside the filter's alphabet with the tip.
    void FilterKeyPress(kvx::TInputFilter filter, QLineEdit* Sender, QChar& Key);
    // Shows a filter's balloon tip on the box.
    void ShowFilterTip(QLineEdit* edit, kvx::TInputFilter filter);
    void ReconnectTry();
    // Starts the reconnection tries, as the arrival of a device does while a loss is remembered.
    void ArmReconnection();
    // Disconnects and keeps the error that led to it in the status bar.
    void DisconnectKeepingError();
    // The end of every identification, on the UI thread: the reconnection's outcome, the unlock.
    void FinishIdentification();
    // The unit's command port is gone: remember it for the reconnection, say so, disconnect.
    void CommandPortLost();
    // The log port is gone: the connection stays, without the log stream.
    void LogPortLost();
    // An error reported by either port, on the UI thread.
    void ComPortError(QSerialPort& port, QSerialPort::SerialPortError error);
    // A port reported that its device went away.
    void PortGone(QSerialPort* port);
    // Logs that a port's device went away, unless port errors are muted.
    void LogPortGone(const QSerialPort& port);
    void ShowIdentity();
    void IdentifyWorker();
    // The identification's commands; false when a required answer is missing or bad.
    bool IdentifySteps();
    void BuildServiceLogPane();
    void AddLogLines(const QStringList& lines);
    void AddTermLines(const QStringList& lines);

    void WaitForWorkers();

    bool FShownOnce = false;  // the window was shown (and fitted to its screen) once
    // What the start did about saves that were cut off: told once the window is shown.
    kvx::StartRecovery FStartRecovery;
    void ShowStartRecovery();
    std::map<int, std::pair<int, int>> FWindowTimers;  // id -> (Qt timer id, period)
    std::atomic<bool> FClosing{false};
    std::mutex FWorkersLock;
    std::condition_variable FWorkersDone;
    int FRunningWorkers = 0;
    kvx::ApplicationEvents* ApplicationEvents1 = nullptr;
    // Every looked-up text of the window: the frame's, then each page's, added as pages are built.
    kvx::TextTable FTexts;
};
