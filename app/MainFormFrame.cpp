// The frame of the main window: actions, main menu, tool bar, pages, progress panel, status bar.
#include <QAction>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include "app/HiddenPages.h"
#include "app/MainForm.h"
#include "app/ProgressGauge.h"
#include "app/ScrollPages.h"
#include "app/StatusHints.h"
#include "app/StatusPanels.h"
#include "services/ServiceLogPane.h"
#include "ui/ActionWidgets.h"
#include "ui/FormWorkArea.h"

using kvx::TextRole;

namespace {

// Design size of the window's client area: its first size where the screen has room.
constexpr QSize kDesignClientSize{934, 773};
// The smallest client area: the tool bar, the tabs and the status bar still fit, and the pages
// scroll. Well inside the work area of a 1024 × 600 screen, so that the window takes the work
// area of any screen it is likely to meet.
constexpr QSize kSmallestClientSize{640, 480};

// One row of the actions table: the TMainForm field that receives the action, its object name and
// shortcut, key and default text for both caption and hint, and the icon name looked up in FIcons.
// BuildActions turns each row into one QAction.
struct ActionDef {
    // Pointer to a QAction* member of TMainForm. The loop assigns through it with this->*field, so
    // one loop fills every named action field.
    QAction* TMainForm::*field;
    const char* name;
    // An empty QKeySequence leaves the action without a shortcut, as for Format and the firmware
    // and diagnostic rows.
    QKeySequence shortcut;
    // Each text comes as a key and a default. Both go into one FTexts entry together with the
    // action and its role.
    const char* captionKey;
    const char* caption;
    const char* hintKey;
    const char* hint;
    const char* icon;
};

// Adds an empty, named page as the last tab of tabs and returns it. The tab label starts empty;
// callers push the page's caption and hint into FTexts.
QWidget* NewPage(QTabWidget* tabs, const char* name) {
    auto* page = new QWidget(tabs);
    page->setObjectName(QLatin1String(name));
    tabs->addTab(page, QString());
    return page;
}

}  // namespace

// Creates every action from the table, stores each in its field, registers its texts and wires the
// handlers. BuildMenus and BuildToolBar read the fields this fills, so it has to run before them.
void TMainForm::BuildActions() {
    // Ctrl+L stays with Connect; Load, which shared it, takes Ctrl+Shift+L so that both keep a
    // key that works (a key bound twice would trigger neither).
    static const ActionDef kActions[] = {
        {&TMainForm::ActionConnect, "ActionConnect", QKeySequence(Qt::CTRL | Qt::Key_L),
         "ActionConnectCaption", "&Подключить", "ActionConnectHint", "Подключиться к устройству",
         "port_open"},
        {&TMainForm::ActionDisconnect, "ActionDisconnect", QKeySequence(Qt::CTRL | Qt::Key_U),
         "ActionDisconnectCaption", "&Отключить", "ActionDisconnectHint",
         "Отключиться от устройства", "port_close"},
        {&TMainForm::ActionLoad, "ActionLoad", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
         "ActionLoadCaption", "Открыть файл &конфигурации...", "ActionLoadHint",
         "Чтение конфигурации терминала из файла", "Open"},
        {&TMainForm::ActionSave, "ActionSave", QKeySequence(Qt::CTRL | Qt::Key_S),
         "ActionSaveCaption", "Сохранить &файл конфигурации...", "ActionSaveHint",
         "Запись конфигурации терминала в файле", "Save"},
        {&TMainForm::ActionRead, "ActionRead", QKeySequence(Qt::CTRL | Qt::Key_R),
         "ActionReadCaption", "С&читать параметры с терминала", "ActionReadHint",
         "Загрузить параметры с терминала", "settings_read"},
        {&TMainForm::ActionWrite, "ActionWrite", QKeySequence(Qt::CTRL | Qt::Key_W),
         "ActionWriteCaption", "&Записать параметры в терминал", "ActionWriteHint",
         "Записать параметры в терминал", "settings_write"},
        {&TMainForm::ActionExit, "ActionExit", QKeySequence(Qt::CTRL | Qt::Key_E),
         "ActionExitCaption", "&Выход из приложения", "ActionExitHint", "Выход из приложения",
         "exit"},
        {&TMainForm::ActionAbout, "ActionAbout", QKeySequence(Qt::CTRL | Qt::Key_H),
         "ActionAboutCaption", "О прогр&амме...", "ActionAboutHint", "О программе", "About"},
        {&TMainForm::ActionRestart, "ActionRestart", QKeySequence(Qt::CTRL | Qt::Key_T),
         "ActionRestartCaption", "Пе&резапуск устройства", "ActionRestartHint",
         "Перезапуск устройства", "restart"},
        {&TMainForm::ActionFormat, "ActionFormat", QKeySequence(), "ActionFormatCaption",
         "&Форматировать", "ActionFormatHint", "Форматировать внутреннюю память", "sd_card"},
        {&TMainForm::ActionOpenFirmware, "ActionOpenFirmware", QKeySequence(),
         "ActionOpenFirmwareCaption", "Открыть файл...", "ActionOpenFirmwareHint",
         "Открыть файл обновления прошивки (*.fwu)", "firmware_file"},
        {&TMainForm::ActionUpdateFirmware, "ActionUpdateFirmware", QKeySequence(),
         "ActionUpdateFirmwareCaption", "Обновить прошивку", "ActionUpdateFirmwareHint",
         "Начать обновление прошивки", "upgrade_system"},
        {&TMainForm::ActionSettings, "ActionSettings", QKeySequence(Qt::CTRL | Qt::Key_O),
         "ActionSettingsCaption", "Настройки...", "ActionSettingsHint", "Открыть настройки",
         "gear"},
        {&TMainForm::ActionReadStatus, "ActionReadStatus", QKeySequence(),
         "ActionReadStatusCaption", "Считать состояние", "ActionReadStatusHint",
         "Считать состояние устройства", "stats"},
        {&TMainForm::ActionReadTroubleCodes, "ActionReadTroubleCodes", QKeySequence(),
         "ActionReadDTCCaption", "Считать коды ошибок", "ActionReadDTCHint", "Считать коды ошибок",
         "bugs"},
        {&TMainForm::ActionClearTroubleCodes, "ActionClearTroubleCodes", QKeySequence(),
         "ActionClearDTCCaption", "Стереть коды ошибок", "ActionClearDTCHint",
         "Стереть коды ошибок", "search_cross"},
    };
    // Sixteen rows give sixteen actions, each parented to the form, and thirty-two FTexts entries,
    // a caption and a hint per action.
    for (const ActionDef& def : kActions) {
        auto* action = new QAction(this);
        action->setObjectName(QLatin1String(def.name));
        action->setShortcut(def.shortcut);
        // The icon comes from FIcons by the row's name, e.g. "port_open" for Connect.
        action->setIcon(FIcons.Icon(QLatin1String(def.icon)));
        addAction(action);  // shortcuts work whether or not a menu shows the action
        // Assigns through the member pointer: the first row sets ActionConnect, the third
        // ActionLoad.
        this->*def.field = action;
        FTexts.push_back({action, TextRole::Caption, def.captionKey, def.caption});
        FTexts.push_back({action, TextRole::Hint, def.hintKey, def.hint});
    }
    // The disconnected state shows Connect only; the two are never visible together.
    ActionDisconnect->setVisible(false);

    // Eleven actions get a handler here. OpenFirmware, UpdateFirmware, ReadStatus,
    // ReadTroubleCodes and ClearTroubleCodes are not connected in this method.
    connect(ActionConnect, &QAction::triggered, this, &TMainForm::ActionConnectExecute);
    connect(ActionDisconnect, &QAction::triggered, this, &TMainForm::ActionDisconnectExecute);
    connect(ActionExit, &QAction::triggered, this, &TMainForm::ActionExitExecute);
    connect(ActionAbout, &QAction::triggered, this, &TMainForm::ActionAboutExecute);
    connect(ActionSettings, &QAction::triggered, this, &TMainForm::ActionSettingsExecute);
    connect(ActionRestart, &QAction::triggered, this, &TMainForm::ActionRestartExecute);
    connect(ActionFormat, &QAction::triggered, this, &TMainForm::ActionFormatExecute);
    connect(ActionRead, &QAction::triggered, this, &TMainForm::ActionReadExecute);
    connect(ActionWrite, &QAction::triggered, this, &TMainForm::ActionWriteExecute);
    connect(ActionLoad, &QAction::triggered, this, &TMainForm::ActionLoadExecute);
    connect(ActionSave, &QAction::triggered, this, &TMainForm::ActionSaveExecute);
}

// Builds the Device, Config and Help menus from the existing actions. Menu titles start empty and
// are registered in FTexts at the end, like the actions' texts.
void TMainForm::BuildMenus() {
    // QMainWindow::menuBar creates the bar on its first call, so this also installs it on the
    // window.
    MainMenu1 = menuBar();
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));

    miDevice = MainMenu1->addMenu(QString());
    miDevice->setObjectName(QStringLiteral("miDevice"));
    // Both Connect and Disconnect sit in the menu. A menu shows only the visible one, so the item
    // swaps as the two actions' visibility swaps.
    miDevice->addAction(ActionConnect);
    miDevice->addAction(ActionDisconnect);
    miDevice->addSeparator();
    miDevice->addAction(ActionRestart);
    miDevice->addSeparator();
    miDevice->addAction(ActionExit);

    miConfig = MainMenu1->addMenu(QString());
    miConfig->setObjectName(QStringLiteral("miConfig"));
    miConfig->addAction(ActionLoad);
    miConfig->addAction(ActionSave);
    miConfig->addSeparator();
    miConfig->addAction(ActionRead);
    miConfig->addAction(ActionWrite);

    miHelp = MainMenu1->addMenu(QString());
    miHelp->setObjectName(QStringLiteral("miHelp"));
    miHelp->addAction(ActionAbout);

    // Only captions: the menus carry no hint entry.
    FTexts.push_back({miDevice, TextRole::Caption, "MainMenuDevice", "&Устройство"});
    FTexts.push_back({miConfig, TextRole::Caption, "MainMenuConfig", "&Конфигурация"});
    FTexts.push_back({miHelp, TextRole::Caption, "MainMenuHelp", "&Помощь"});
}

// Builds a docked tool bar of large icon-only buttons for the main actions, in groups split by
// separators.
void TMainForm::BuildToolBar() {
    ToolBar1 = new kvx::ActionToolBar(this);
    ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    // The bar stays docked at the top: it can be neither dragged nor torn off.
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(40, 40));
    ToolBar1->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Disabling the toggle view action keeps the window's context menu from hiding the bar.
    ToolBar1->toggleViewAction()->setEnabled(false);
    addToolBar(Qt::TopToolBarArea, ToolBar1);

    // Adds an action and fixes the size of the button the bar made for it to 51 × 50 around the 40
    // × 40 icon, so every button has the same size. The cast skips any widget that is not a tool
    // button.
    const auto addButton = [this](QAction* action) {
        ToolBar1->addAction(action);
        if (auto* button = qobject_cast<QToolButton*>(ToolBar1->widgetForAction(action)))
            button->setFixedSize(51, 50);
    };
    addButton(ActionConnect);
    // Disconnect starts hidden, and a tool bar hides the button of a hidden action, so Connect and
    // Disconnect take the same place in turn.
    addButton(ActionDisconnect);
    addButton(ActionRestart);
    ToolBar1->addSeparator();
    addButton(ActionLoad);
    addButton(ActionSave);
    ToolBar1->addSeparator();
    addButton(ActionRead);
    addButton(ActionWrite);
    ToolBar1->addSeparator();
    addButton(ActionSettings);
}

// Builds the central widget in order: the top tab widget with its ten pages, then the
// emergency-call tab widget inside tsERA with five pages, then each page's content, scrolling and
// the window sizes. The page builders use the page fields set by the loops, so they must come
// after them.
void TMainForm::BuildPages() {
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("pnlMain"));
    auto* layout = new QVBoxLayout(central);
    // No margins or spacing, so the tabs and the progress place that BuildProgressPanel adds later
    // reach the window's edges.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // When the visible tabs are wider than the window, arrows scroll the tab row.
    PageControl1->setUsesScrollButtons(true);
    // Stretch 1 gives the tabs all the height that the fixed-height progress place leaves.
    layout->addWidget(PageControl1, 1);

    // One page of a tab widget: its field, object name, caption and hint key/default pairs, and
    // whether its tab is visible.
    struct PageDef {
        QWidget* TMainForm::*field;
        const char* name;
        const char* captionKey;
        const char* caption;
        const char* hintKey;
        const char* hint;
        bool shown;
    };
    // Hidden pages are never shown as tabs, but their controls exist and carry their values.
    static const PageDef kPages[] = {
        {&TMainForm::tsCommon, "tsCommon", "TabCommonCaption", "Общие", "TabCommonHint",
         "Сведения об устройстве, обновление прошивки, память и диагностика", true},
        {&TMainForm::tsModem, "tsModem", "TabSettingsCaption", "Настройки", "TabSettingsHint",
         "Сведения о модеме, параметры транспортного средства и версия МНД", true},
        {&TMainForm::tsERA, "tsERA", "TabERACaption", "ЭРА", "TabERAHint",
         "Параметры системы экстренного вызова", false},
        {&TMainForm::tsERAAccidentRegLite, "tsERAAccidentRegLite", "TabERAAccidentRegCaption",
         "Регистрация ДТП", "TabERAAccidentRegHint",
         "Параметры регистрации ДТП и обнаружения опрокидывания", true},
        {&TMainForm::tsERAGNSS, "tsERAGNSS", "TabERAGNSSCaption", "ГНСС", "TabERAGNSSHint",
         "Параметры приёмника ГНСС", false},
        {&TMainForm::tsOrientation, "tsOrientation", "TabOrientationCaption", "Ориентация",
         "TabOrientationHint", "Ориентация устройства при установке в автомобиле", true},
        {&TMainForm::tsSound, "tsSound", "TabSoundCaption", "Звук", "TabSoundHint",
         "Параметры звука", false},
        {&TMainForm::tsState, "tsState", "TabStateCaption", "Состояние", "TabStateHint",
         "Текущее состояние устройства", true},
        {&TMainForm::tsTerminal, "tsTerminal", "TabTerminalCaption", "Терминал", "TabTerminalHint",
         "Отправка команд устройству", true},
        {&TMainForm::tsLog, "tsLog", "TabLogCaption", "Лог", "TabLogHint",
         "Сообщения программы и лог устройства", true},
    };
    for (const PageDef& def : kPages) {
        QWidget* page = NewPage(PageControl1, def.name);
        this->*def.field = page;
        // Tabs with shown false (tsERA, tsERAGNSS and tsSound) stay invisible. The pages still
        // exist and are built below.
        PageControl1->setTabVisible(PageControl1->indexOf(page), def.shown);
        FTexts.push_back({page, TextRole::Caption, def.captionKey, def.caption});
        FTexts.push_back({page, TextRole::Hint, def.hintKey, def.hint});
    }
    // Called once every top tab exists and has its visibility set.
    kvx::KeepHiddenPagesUnreachable(*PageControl1);

    // The inner tab widget lives inside tsERA, whose tab is hidden, so its five pages are
    // reachable only while tsERA is shown.
    PageControl2 = new QTabWidget(tsERA);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    auto* eraLayout = new QVBoxLayout(tsERA);
    eraLayout->addWidget(PageControl2);
    // tsERAAccidentReg here shares its caption and hint keys with tsERAAccidentRegLite in the top
    // table.
    static const PageDef kEraPages[] = {
        {&TMainForm::tsERACommon, "tsERACommon", "TabERACommonCaption", "Общие", "TabERACommonHint",
         "Общие параметры экстренного вызова", true},
        {&TMainForm::tsERAAccidentReg, "tsERAAccidentReg", "TabERAAccidentRegCaption",
         "Регистрация ДТП", "TabERAAccidentRegHint",
         "Параметры регистрации ДТП и обнаружения опрокидывания", true},
        {&TMainForm::tsERAMSD, "tsERAMSD", "TabERAMSDCaption", "МНД", "TabERAMSDHint",
         "Передача минимального набора данных", true},
        {&TMainForm::tsERASMS, "tsERASMS", "TabERASMSCaption", "СМС и ЕГТС", "TabERASMSHint",
         "Передача данных по СМС и протоколу ЕГТС", true},
        {&TMainForm::tsERATestAndService, "tsERATestAndService", "TabERATestAndServiceCaption",
         "Тестирование и сервис", "TabERATestAndServiceHint", "Тестовый и сервисный режимы", true},
    };
    // This loop ignores shown, so every inner tab keeps the default visibility.
    for (const PageDef& def : kEraPages) {
        QWidget* page = NewPage(PageControl2, def.name);
        this->*def.field = page;
        FTexts.push_back({page, TextRole::Caption, def.captionKey, def.caption});
        FTexts.push_back({page, TextRole::Hint, def.hintKey, def.hint});
    }

    // The views that start-up clears; their pages add the rest of their controls.
    BuildTerminalPage();

    BuildLogPage();
    BuildServiceLogPane();
    BuildCommonPage();
    BuildStatePage();
    // The settings page: the unit's modem information above its vehicle settings.
    auto* modemLayout = new QVBoxLayout(tsModem);
    // Must run before the next line, which adds gboxModemInfo to the layout. The same holds for
    // BuildDataBaseGroup and FVehicleDb.gboxDataBase.
    BuildModemInfoGroup(tsModem);
    modemLayout->addWidget(gboxModemInfo);
    BuildDataBaseGroup(tsModem);
    modemLayout->addWidget(FVehicleDb.gboxDataBase);
    // The stretch keeps both groups at the top of the page instead of spreading them over its
    // height.
    modemLayout->addStretch(1);
    BuildEditorPages();

    // A page scrolls when the window is too small for it. The emergency-call page only holds its
    // inner pages, which scroll themselves.
    for (QTabWidget* tabs : {PageControl1, PageControl2}) {
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->widget(i) != tsERA)
                kvx::ScrollPageContent(*tabs->widget(i));
        }
    }

    setCentralWidget(central);
    // The window starts at the design size and never goes below the smallest one. showEvent later
    // fits the window, frame included, to the screen's work area.
    resize(kDesignClientSize);
    setMinimumSize(kSmallestClientSize);
}

// Does its work only on the first show the program asks for. Spontaneous show events, which come
// from the window system (for example when a minimised window is restored), and any later show
// return at once.
void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (FShownOnce || event->spontaneous())
        return;
    // Set before the fitting and the recovery check, so neither repeats on a later show. The
    // recovery box is queued with a zero timer, so it opens from the event loop once the show has
    // finished.
    FShownOnce = true;
    // Start-up fitted the window before it had a frame; now the frame counts too, so that the
    // first size fits the work area of the screen the window opens on. A maximised window has
    // its size from the window system.
    if (!(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        kvx::FitFormToWorkArea(this);
    // Once the window is up, in a box over it.
    if (!FStartRecovery.saves.empty() || !FStartRecovery.finished)
        QTimer::singleShot(0, this, &TMainForm::ShowStartRecovery);
}

// Lays out the common page: the identity, black box, diagnostic and firmware groups side by side
// from left to right, with reUpdateLog under them taking the rest of the height. Each Build…Group
// call comes before the line that adds the group it builds.
void TMainForm::BuildCommonPage() {
    auto* layout = new QVBoxLayout(tsCommon);
    auto* groups = new QHBoxLayout;
    BuildIdentityGroup(tsCommon);
    groups->addWidget(gboxTerminal);
    BuildBlackBoxGroup(tsCommon);
    // The black box and firmware groups keep their own height at the top of the row; the other two
    // stretch to the row's height.
    groups->addWidget(FBlackBox.gboxBlackBox, 0, Qt::AlignTop);
    BuildDiagnosticGroup(tsCommon);
    groups->addWidget(FTroubleCodes.gboxDiagnostic);
    BuildFirmwareGroup(tsCommon);
    groups->addWidget(FFirmware.gboxFWUpdate, 0, Qt::AlignTop);
    // The stretch after the four groups keeps them packed at the left.
    groups->addStretch(1);
    layout->addLayout(groups);
    layout->addWidget(reUpdateLog, 1);
}

namespace {

// A frame without a layout that gives its children its whole inside, less a margin. The progress
// panel and its place under the pages are such frames: showing or hiding the panel then asks no
// layout of the window to run again, which for a shown window would lay out (and repaint) the
// whole window at each operation.
class FillFrame : public QFrame {
public:
    // margin is the gap in pixels left on every side of each child.
    FillFrame(QWidget* parent, int margin) : QFrame(parent), FMargin(margin) {}

protected:
    // Gives each direct child the frame's rectangle less FMargin on every side. Example:
    // pnlProgress, with a 1 pixel margin, at 800 × 10 makes Gauge1 798 × 8. Grandchildren are left
    // to their own parents.
    void resizeEvent(QResizeEvent* event) override {
        QFrame::resizeEvent(event);
        for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            child->setGeometry(rect().adjusted(FMargin, FMargin, -FMargin, -FMargin));
    }

private:
    int FMargin;
};

}  // namespace

// Adds a 10 pixel strip under the pages with a progress bar in it, hidden until WMProgress starts
// an operation. It adds to the central widget's layout, so BuildPages must have run first.
void TMainForm::BuildProgressPanel() {
    auto* place = new FillFrame(centralWidget(), 0);
    place->setObjectName(QStringLiteral("pnlProgressPlace"));
    // The place stays in the layout at a fixed 10 pixels whether or not the panel is shown.
    // Showing or hiding pnlProgress therefore only changes what the strip paints.
    place->setFixedHeight(10);
    // pnlProgress fills the place; its margin of 1 leaves a 1 pixel border around Gauge1.
    pnlProgress = new FillFrame(place, 1);
    pnlProgress->setObjectName(QStringLiteral("pnlProgress"));
    Gauge1 = new QProgressBar(pnlProgress);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    // No text and a plain blue chunk on the base colour make the bar a thin stripe; its values run
    // from 0 to 100.
    Gauge1->setTextVisible(false);
    Gauge1->setRange(0, 100);
    Gauge1->setValue(0);
    Gauge1->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: palette(base); }"
                       "QProgressBar::chunk { background-color: rgb(51, 153, 255); }"));
    // FProgressGauge gets the bar by reference and the form as parent. WMProgress drives the bar
    // only through it.
    FProgressGauge = new kvx::ProgressGauge(*Gauge1, *FFrames, this);
    centralWidget()->layout()->addWidget(place);
    // Hidden after being added, so at start-up the strip is empty.
    pnlProgress->hide();
}

// Builds the status bar with six panels and routes its painting, resizing and cursor moves to the
// StatusBar1 handlers below.
void TMainForm::BuildStatusBar() {
    StatusBar1 = new kvx::PanelStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    const auto centred = Qt::AlignHCenter | Qt::AlignVCenter;
    // Widths 28, 70, 70 and 60 are fixed; panel 4 starts at 0, and StatusBar1Resize gives it the
    // width the others leave. Only the first three have true as their last field, and those are
    // the panels StatusBar1DrawPanel paints; panels 1 and 2 start with the text "---".
    StatusBar1->setPanels({
        {QString(), 28, centred, true},
        {QStringLiteral("---"), 70, centred, true},
        {QStringLiteral("---"), 70, centred, true},
        {QString(), 60, centred, false},
        {QString(), 0, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QString(), 0, centred, false},
    });
    StatusBar1->drawPanel = [this](QPainter& painter, int panel, const QRect& rect) {
        StatusBar1DrawPanel(painter, panel, rect);
    };
    connect(StatusBar1, &kvx::PanelStatusBar::resized, this, &TMainForm::StatusBar1Resize);
    // Only the x coordinate matters to StatusBar1MouseMove; y is passed along and ignored.
    connect(StatusBar1, &kvx::PanelStatusBar::mouseMoved, this,
            [this](QPoint pos) { StatusBar1MouseMove(pos.x(), pos.y()); });
    setStatusBar(StatusBar1);
}

// Keeps the bar's tooltip matched to the panel under the cursor. The widths are read afresh on
// each move, so a resized panel 4 is counted.
void TMainForm::StatusBar1MouseMove(int X, int /*Y*/) {
    std::vector<int> widths;
    for (int i = 0; i < StatusBar1->panelCount(); ++i)
        widths.push_back(StatusBar1->panelWidth(i));
    const int panel = kvx::GetStatusPanelAt(widths, X);
    // Most moves stay on the same panel and return here, so the hint is rebuilt only when the
    // cursor crosses into another panel.
    if (panel == FSBPanelUnderCursor)
        return;
    FSBPanelUnderCursor = panel;
    // Hides any tip still showing for the previous panel before the new text is set.
    QToolTip::hideText();
    StatusBar1->setToolTip(
        kvx::StatusPanelHint(panel, {FConnected, FDevName, FDevSN, FSerialPort, FDevState}));
}

// Gives panel 4 whatever width the other five leave. Example: an 800 pixel bar with 28 + 70 + 70 +
// 60 + 0 = 228 for the others gives panel 4 a width of 572. A bar narrower than the others gives
// it 0, never a negative width.
void TMainForm::StatusBar1Resize() {
    int others = 0;
    for (int i = 0; i < StatusBar1->panelCount(); ++i) {
        if (i != 4)
            others += StatusBar1->panelWidth(i);
    }
    StatusBar1->setPanelWidth(4, std::max(0, StatusBar1->width() - others));
}

// Paints panels 0 to 2; any other panel is not painted here.
void TMainForm::StatusBar1DrawPanel(QPainter& painter, int panel, const QRect& rect) {
    switch (panel) {
        case 0: {
            const QIcon icon = FIcons.Icon(FConnected ? QStringLiteral("connected")
                                                      : QStringLiteral("disconnected"));
            // The icon is a square 4 pixels smaller than the panel's short side, centred and
            // shifted 1 pixel right and down; a 28 × 20 panel gets a 16 × 16 icon.
            const int side = std::min(rect.width(), rect.height()) - 4;
            const QRect square(rect.center().x() - side / 2 + 1, rect.center().y() - side / 2 + 1,
                               side, side);
            icon.paint(&painter, square, Qt::AlignCenter);
            break;
        }
        case 1:
        case 2: {
            QFont font = painter.font();
            // Panel 1 is bold green and panel 2 plain grey.
            font.setBold(panel == 1);
            painter.setFont(font);
            // The dark style gets lighter shades of the same colours, or they would not read.
            const bool dark = StatusBar1->palette().color(QPalette::Window).lightness() < 128;
            const QColor green = dark ? QColor(96, 208, 96) : QColor(0, 128, 0);
            const QColor grey = dark ? QColor(170, 170, 170) : QColor(128, 128, 128);
            painter.setPen(panel == 1 ? green : grey);
            const QString text = StatusBar1->panelText(panel);
            const QFontMetrics metrics(font);
            // Centres the text by its advance, 1 pixel to the left: a 70 pixel panel with 40
            // pixels of text starts it at left + 14.
            const int x = rect.left() + (rect.width() - metrics.horizontalAdvance(text)) / 2 - 1;
            const int y = rect.top() + (rect.height() - metrics.height()) / 2;
            // drawText takes the baseline, so the ascent is added to the top of the centred line.
            painter.drawText(QPoint(x, y + metrics.ascent()), text);
            break;
        }
        default:
            break;
    }
}

// Drives the progress strip from a code in wParam: 1 starts a run with lParam and shows the panel,
// 2 steps it, and any other value finishes and hides it.
void TMainForm::WMProgress(quintptr wParam, qintptr lParam) {
    switch (wParam) {
        case 1:
            // lParam is narrowed to int for the gauge.
            FProgressGauge->Start(static_cast<int>(lParam));
            pnlProgress->show();
            break;
        case 2:
            // Steps that arrive while the panel is hidden, before a start or after a finish, are
            // dropped.
            if (!pnlProgress->isHidden()) {
                FProgressGauge->Leave(static_cast<int>(lParam));
                FProgressGauge->ShowLatest();
            }
            break;
        default:
            FProgressGauge->Finish();
            pnlProgress->hide();
            break;
    }
}
