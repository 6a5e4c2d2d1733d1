#include "app/MainForm.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <exception>

#include "app/ApplicationEvents.h"
#include "app/SaveFolders.h"
#include "link/SysfsDeviceSource.h"
#include "storage/StartRecovery.h"
#include "ui/FrameClock.h"
#include "ui/Language.h"

namespace kvx {
QString StartStyleName;
}  // namespace kvx

namespace {

// Hints stay on screen this long.
constexpr int kHintDurationMs = 8000;

// An error that ended start-up early is shown once the window is up; the window opens anyway.
void ReportStartupError(QWidget* window, const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Critical, QApplication::applicationName(), text,
                                QMessageBox::Ok, window);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("StartupErrorBox"));
    box->open();
}

}  // namespace

TMainForm::TMainForm(QWidget* parent)
    : QMainWindow(parent), FLink([this](int error) { ComPort1WriteFailed(error); }) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowIcon(FIcons.Icon(QStringLiteral("kvx7")));
    // The only context menu a main window offers by itself lists its tool bars, which cannot be
    // hidden here: it would be empty.
    setContextMenuPolicy(Qt::NoContextMenu);
    // The pages are laid out for 9-point text, whatever size the desktop prefers.
    QFont designFont = font();
    designFont.setPointSize(9);
    setFont(designFont);
    FFrames = new kvx::FrameClock(this);
    BuildActions();
    BuildMenus();
    BuildToolBar();
    BuildPages();
    BuildProgressPanel();
    BuildStatusBar();
    BuildPorts();
    ApplicationEvents1 = new kvx::ApplicationEvents(this);
    FDeviceSource = std::make_shared<kvx::SysfsDeviceSource>();
    FAllowClossing = true;
    FSBPanelUnderCursor = -1;
}

TMainForm::~TMainForm() {
    // Workers still running end before the window's locks, queue and widgets go: hand-overs
    // they ask for from now on fail, and closing the ports ends any wait for an answer.
    FClosing = true;
    StopStateRequest();
    UnregisterDevNotify();
    CloseComPort2();
    CloseComPort1();
    WaitForWorkers();
    FormDestroy();
}

void TMainForm::FormCreate() {
    try {
        // The tool's own dialogs look and behave the same on every desktop.
        QApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        FUIKeepLocked = false;
        mmoTerm->clear();
        mmoLog->clear();
        Disconnect();
        LockUI(false);
        PageControl1->setCurrentIndex(0);
        PageControl2->setCurrentIndex(0);
        for (QWidget* widget : findChildren<QWidget*>())
            widget->setToolTipDuration(kHintDurationMs);
        setToolTipDuration(kHintDurationMs);
        InstallLogViewHook();
        // A file left torn by a save that was cut off gets its old content back before it is
        // read; a file that does not answer does not hold the start back.
        FStartRecovery = kvx::RecoverAtStart(kvx::ToolSaveFolders());
        FSettings.Language = QStringLiteral("Russian");
        LoadProgramSettings();
        kvx::LoadLanguage(FSettings.Language);
        ApplyLanguage();
        StyleStart();
        ResetControlsToDefaults();
        LoadDefaultConfig();
        ConfigToControls(FConfig.FConfigData);
        RegisterDevNotify();
        FormLoaded = true;
    } catch (const std::exception& error) {
        ReportStartupError(this, QString::fromLocal8Bit(error.what()));
    } catch (...) {
        ReportStartupError(this, QStringLiteral("Unknown error"));
    }
}

void TMainForm::ShowStartRecovery() {
    const QString text = kvx::StartRecoveryText(FStartRecovery);
    const bool warns = kvx::StartRecoveryWarns(FStartRecovery);
    FStartRecovery = {};
    if (text.isEmpty())
        return;
    if (warns)
        MsgNotification(text);
    else
        MsgInformation(text);
}

bool TMainForm::FormCloseQuery() {
    return FAllowClossing && !FUILocked;
}

void TMainForm::FormClose() {
    StopStateRequest();
    UnregisterDevNotify();
    CloseComPort2();
    CloseComPort1();
}

void TMainForm::FormDestroy() {
    if (FormLoaded)
        SaveProgramSettings();
}

void TMainForm::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (const QAction* running = FLongOperation) {
        // Closing when it ends would take its outcome out of sight: the fitter is told to wait
        // instead, and nothing is remembered.
        FCloseRequested = false;
        MsgRefusedClose(kvx::GetLangText(QStringLiteral("OperationStillRunning"),
                                         QStringLiteral("Выполняется операция «%1».\r\n"
                                                        "Окно можно будет закрыть после её "
                                                        "завершения."))
                            .arg(running->iconText()));
        return;
    }
    if (!FormCloseQuery()) {
        // Refused without a word while the interface is locked for a moment (connecting,
        // identification), but not forgotten: the window closes when it is unlocked.
        FCloseRequested = FUILocked;
        return;
    }
    FCloseRequested = false;
    FormClose();
    event->accept();
}

void TMainForm::ActionExitExecute() {
    close();
}
