#pragma once

#include <QColor>
#include <QMainWindow>
#include <atomic>

#include "app/TextBinding.h"
#include "ui/Settings.h"

class QAction;
class QMenu;
class QMenuBar;
class QToolBar;
class QTabWidget;
class QFrame;
class QProgressBar;
class QPlainTextEdit;
class QTextEdit;
class QPainter;

namespace kvx {
class PanelStatusBar;
class ApplicationEvents;
}  // namespace kvx

// The tool's one main window. It owns the shared state of every subsystem; its methods are
// defined in the folder of the subsystem that owns them (link/MainFormConnection.cpp, ...).
// Controls carry their objectName so that tests and screenshots can find them.
class TMainForm : public QMainWindow {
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
    // Sends a wheel event to the control under the pointer rather than the focused one.
    // Returns true when the event was handled here.
    bool ApplicationEvents1Message(QObject* receiver, QEvent* event);
    void ApplyLanguage();

    // ---- Steps of start-up and closing that other subsystems own --------------------------
    void Disconnect();
    void LockUI(bool lock);
    void InstallLogViewHook();
    void LoadProgramSettings();
    void SaveProgramSettings();
    void StyleStart();
    void ResetControlsToDefaults();
    void LoadDefaultConfig();
    void ConfigToControls();
    void StopStateRequest();
    void UnregisterDevNotify();
    void CloseComPort2();
    void CloseComPort1();

    // ---- Status bar ------------------------------------------------------------------------
    void StatusBar1DrawPanel(QPainter& painter, int panel, const QRect& rect);
    void StatusBar1Resize();

    // ---- State -----------------------------------------------------------------------------
    bool FormLoaded = false;
    bool FAllowClossing = false;
    std::atomic<bool> FUILocked{false};
    std::atomic<bool> FUIKeepLocked{false};
    std::atomic<bool> FConnected{false};
    bool FLogAutoscroll = true;
    int FSBPanelUnderCursor = -1;
    kvx::TSettings FSettings;
    QColor FBlueColor{0, 0, 255};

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
    kvx::PanelStatusBar* StatusBar1 = nullptr;

    QPlainTextEdit* mmoTerm = nullptr;
    QPlainTextEdit* mmoLog = nullptr;
    QTextEdit* reUpdateLog = nullptr;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Registers for device arrival and removal; virtual so that a test can make start-up fail.
    virtual void RegisterDevNotify();

private:
    void BuildActions();
    void BuildMenus();
    void BuildToolBar();
    void BuildPages();
    void BuildProgressPanel();
    void BuildStatusBar();

    kvx::ApplicationEvents* ApplicationEvents1 = nullptr;
    // Every looked-up text of the window: the frame's, then each page's, added as pages are built.
    kvx::TextTable FTexts;
};

namespace kvx {
// Name of the style active when the program started; switching the dark style off returns to it.
extern QString StartStyleName;
}  // namespace kvx
