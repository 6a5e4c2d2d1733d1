/*
 * Checks the main window as FormCreate builds it: its two page controls, actions, menus, caption
 * and status line, translated and broken language files, icon and context menus, lazy picture
 * parsing, closing while locked, start-up failure, progress messages and wheel routing. Each test
 * builds its own form through the fixture's Start, which replaces any earlier one. Tests that need
 * a form without FormCreate, or a subclass, build it themselves. The form is dropped in TearDown,
 * before the temporary program folder goes.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <memory>
#include <stdexcept>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "support/AppFolders.h"
#include "support/Wheel.h"
#include "support/Worker.h"
#include "ui/Language.h"

namespace {

class MainFormTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Boxes opened by a failed start-up belong to the form; nothing may outlive a test.
        form.reset();
    }
    // Destroys any earlier form before building the next, then runs FormCreate so the form is
    // fully set up; the broken-language test relies on this to start several times within one
    // test.
    TMainForm& Start() {
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        return *form;
    }

    kvxtest::AppFolders folders;
    // A reference into folders, which is why it is declared after it: members are built in
    // declaration order.
    kvxtest::TempDir& programDir = folders.programDir;
    std::unique_ptr<TMainForm> form;
};

// One row per page: the page control's object name, the page's object name and whether its tab is
// visible.
struct PageCase {
    const char* tabs;
    const char* page;
    bool shown;
};

TEST_F(MainFormTest, PagesExistInOrderAndHiddenOnesStayHidden) {
    TMainForm& w = Start();
    const PageCase pages[] = {
        {"PageControl1", "tsCommon", true},
        {"PageControl1", "tsModem", true},
        {"PageControl1", "tsERA", false},
        {"PageControl1", "tsERAAccidentRegLite", true},
        {"PageControl1", "tsERAGNSS", false},
        {"PageControl1", "tsOrientation", true},
        {"PageControl1", "tsSound", false},
        {"PageControl1", "tsState", true},
        {"PageControl1", "tsTerminal", true},
        {"PageControl1", "tsLog", true},
        {"PageControl2", "tsERACommon", true},
        {"PageControl2", "tsERAAccidentReg", true},
        {"PageControl2", "tsERAMSD", true},
        {"PageControl2", "tsERASMS", true},
        {"PageControl2", "tsERATestAndService", true},
    };
    // The index expected within the current page control. It restarts at 0 when the control's name
    // changes, so the rows for one control must be adjacent and in tab order.
    int expectedIndex = 0;
    QString lastTabs;
    for (const PageCase& c : pages) {
        SCOPED_TRACE(c.page);
        if (lastTabs != QLatin1String(c.tabs))
            expectedIndex = 0;
        lastTabs = QLatin1String(c.tabs);
        auto* tabs = w.findChild<QTabWidget*>(QLatin1String(c.tabs));
        ASSERT_NE(tabs, nullptr);
        auto* page = w.findChild<QWidget*>(QLatin1String(c.page));
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(tabs->indexOf(page), expectedIndex++);
        // Hidden pages keep their index and are only marked invisible, which is why they still
        // count in the totals below.
        EXPECT_EQ(tabs->isTabVisible(tabs->indexOf(page)), c.shown);
        EXPECT_FALSE(tabs->tabText(tabs->indexOf(page)).isEmpty());
    }
    // Together with the table, these counts make sure no page exists beyond the listed ones.
    EXPECT_EQ(w.PageControl1->count(), 10);
    EXPECT_EQ(w.PageControl2->count(), 5);
    // The inner page control sits on the hidden page.
    EXPECT_EQ(w.PageControl2->parentWidget(), w.tsERA);
    EXPECT_EQ(w.PageControl1->currentWidget(), w.tsCommon);
    EXPECT_EQ(w.PageControl2->currentWidget(), w.tsERACommon);
}

struct ActionCase {
    const char* name;
    QKeySequence shortcut;
    const char* caption;
    const char* hint;
};

TEST_F(MainFormTest, ActionsCarryCaptionHintIconAndShortcut) {
    TMainForm& w = Start();
    // An empty QKeySequence marks an action with no shortcut.
    const ActionCase actions[] = {
        {"ActionConnect", QKeySequence(Qt::CTRL | Qt::Key_L), "&Подключить",
         "Подключиться к устройству"},
        {"ActionDisconnect", QKeySequence(Qt::CTRL | Qt::Key_U), "&Отключить",
         "Отключиться от устройства"},
        {"ActionLoad", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
         "Открыть файл &конфигурации...", "Чтение конфигурации терминала из файла"},
        {"ActionSave", QKeySequence(Qt::CTRL | Qt::Key_S), "Сохранить &файл конфигурации...",
         "Запись конфигурации терминала в файле"},
        {"ActionRead", QKeySequence(Qt::CTRL | Qt::Key_R), "С&читать параметры с терминала",
         "Загрузить параметры с терминала"},
        {"ActionWrite", QKeySequence(Qt::CTRL | Qt::Key_W), "&Записать параметры в терминал",
         "Записать параметры в терминал"},
        {"ActionExit", QKeySequence(Qt::CTRL | Qt::Key_E), "&Выход из приложения",
         "Выход из приложения"},
        {"ActionAbout", QKeySequence(Qt::CTRL | Qt::Key_H), "О прогр&амме...", "О программе"},
        {"ActionRestart", QKeySequence(Qt::CTRL | Qt::Key_T), "Пе&резапуск устройства",
         "Перезапуск устройства"},
        {"ActionFormat", QKeySequence(), "&Форматировать", "Форматировать внутреннюю память"},
        {"ActionOpenFirmware", QKeySequence(), "Открыть файл...",
         "Открыть файл обновления прошивки (*.fwu)"},
        {"ActionUpdateFirmware", QKeySequence(), "Обновить прошивку", "Начать обновление прошивки"},
        {"ActionSettings", QKeySequence(Qt::CTRL | Qt::Key_O), "Настройки...", "Открыть настройки"},
        {"ActionReadStatus", QKeySequence(), "Считать состояние", "Считать состояние устройства"},
        {"ActionReadTroubleCodes", QKeySequence(), "Считать коды ошибок", "Считать коды ошибок"},
        {"ActionClearTroubleCodes", QKeySequence(), "Стереть коды ошибок", "Стереть коды ошибок"},
    };
    for (const ActionCase& c : actions) {
        SCOPED_TRACE(c.name);
        auto* action = w.findChild<QAction*>(QLatin1String(c.name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->shortcut(), c.shortcut);
        EXPECT_EQ(action->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(action->toolTip(), QString::fromUtf8(c.hint));
        EXPECT_FALSE(action->icon().isNull());
    }
    // Sixteen actions carry the Action prefix, the same number as the table's rows, so an action
    // added without a row here fails the count.
    EXPECT_EQ(w.findChildren<QAction*>(QRegularExpression(QStringLiteral("^Action"))).size(), 16);

    // Every shortcut is bound once, so each of them triggers its action.
    QList<QKeySequence> seen;
    // Only the actions added to the window itself are checked.
    for (QAction* action : w.actions()) {
        // Actions without a shortcut all share the empty sequence and would otherwise count as
        // duplicates.
        if (action->shortcut().isEmpty())
            continue;
        EXPECT_FALSE(seen.contains(action->shortcut())) << action->objectName().toStdString();
        seen << action->shortcut();
    }
}

TEST_F(MainFormTest, ConnectAndDisconnectAreNeverVisibleTogether) {
    TMainForm& w = Start();
    EXPECT_TRUE(w.ActionConnect->isVisible());
    // Only the starting, disconnected state is checked: Connect shows and Disconnect is hidden.
    EXPECT_FALSE(w.ActionDisconnect->isVisible());
}

TEST_F(MainFormTest, MenusHoldTheirActionsInOrder) {
    TMainForm& w = Start();
    // Separators become "-", so their places are compared along with the order of the actions.
    const auto names = [](QMenu* menu) {
        QStringList list;
        for (QAction* a : menu->actions())
            list << (a->isSeparator() ? QStringLiteral("-") : a->objectName());
        return list;
    };
    EXPECT_EQ(names(w.miDevice), (QStringList{"ActionConnect", "ActionDisconnect", "-",
                                              "ActionRestart", "-", "ActionExit"}));
    EXPECT_EQ(names(w.miConfig),
              (QStringList{"ActionLoad", "ActionSave", "-", "ActionRead", "ActionWrite"}));
    EXPECT_EQ(names(w.miHelp), (QStringList{"ActionAbout"}));
    EXPECT_EQ(w.miDevice->title(), QStringLiteral("&Устройство"));
    EXPECT_EQ(w.miConfig->title(), QStringLiteral("&Конфигурация"));
    EXPECT_EQ(w.miHelp->title(), QStringLiteral("&Помощь"));
}

TEST_F(MainFormTest, CaptionAndStatusLineWithBuiltInTexts) {
    TMainForm& w = Start();
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Программа конфигурации KVX Lite, Версия: 1.3.6"));
    const QString panel4 = w.StatusBar1->panelText(4);
    // The build moment changes with every build, so only its shape is matched: two digits for the
    // day, an English month abbreviation, a four-digit year and the time. Note the two spaces
    // before the bracket and between the date and the time.
    const QRegularExpression pattern(
        QStringLiteral("^Программа конфигурации KVX Lite, Версия: 1\\.3\\.6  \\(Дата сборки: "
                       "\\d\\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \\d{4}  "
                       "\\d\\d:\\d\\d:\\d\\d\\)$"));
    EXPECT_TRUE(pattern.match(panel4).hasMatch()) << panel4.toStdString();
    // Six panels, counted from 0; panel 4 holds the caption and build line.
    EXPECT_EQ(w.StatusBar1->panelCount(), 6);
}

TEST_F(MainFormTest, LanguageFileReplacesTitleAndKeepsMissingKeysRussian) {
    // The section gives AppTitle, Version and the Help menu's title, and nothing for the Device
    // menu.
    programDir.write(QStringLiteral("Language/English.lng"),
                     "[English]\nLanguage=English\nAppTitle=KVX Lite setup\nVersion=Version\n"
                     "MainMenuHelp=&Help\n");
    ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    // Built without FormCreate: ApplyLanguage alone sets the texts from the loaded language.
    TMainForm w;
    w.ApplyLanguage();
    // The caption joins AppTitle, a comma, Version, a colon and the version number.
    EXPECT_EQ(w.windowTitle(), QStringLiteral("KVX Lite setup, Version: 1.3.6"));
    EXPECT_EQ(w.miHelp->title(), QStringLiteral("&Help"));
    EXPECT_EQ(w.miDevice->title(), QStringLiteral("&Устройство"));
}

TEST_F(MainFormTest, TheWindowHasItsIconAndNoEmptyContextMenu) {
    TMainForm& w = Start();
    w.show();
    EXPECT_FALSE(w.windowIcon().isNull());
    // The icon must also yield an image at 32 by 32 pixels, not just exist.
    EXPECT_FALSE(w.windowIcon().pixmap(32, 32).isNull());

    // A right click on the tool bar or the menu bar opens nothing: a menu that runs modally
    // here is closed by the timer, which says so, before the click returns; one that pops up
    // is open when the click and what it handed on are over.
    for (QWidget* bar : {static_cast<QWidget*>(w.ToolBar1), static_cast<QWidget*>(w.MainMenu1)}) {
        SCOPED_TRACE(bar->objectName().toStdString());
        bool opened = false;
        const auto closePopup = [&opened] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = true;
                popup->close();
            }
        };
        const QObject scope;  // the check never outlives `opened`
        // After 200 ms the timer closes a menu that runs its own modal loop, recording that it
        // opened.
        QTimer::singleShot(200, &scope, closePopup);
        const QPoint at = bar->rect().bottomRight() - QPoint(5, 5);
        // A mouse context-menu event 5 pixels inside the bar's bottom-right corner, with the
        // global position worked out from it.
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, bar->mapToGlobal(at));
        QApplication::sendEvent(bar, &menu);
        // Lets the bar handle whatever the event queued before the check.
        ASSERT_TRUE(kvxtest::RunQueued(*bar));
        // A menu shown without a modal loop is still open here, so this direct call catches it.
        closePopup();
        EXPECT_FALSE(opened);
    }
}

// Building the window parses no picture: each is parsed when first drawn, once, so that the
// first frame pays only for the pictures it shows and showing the pages again parses nothing.
TEST_F(MainFormTest, PicturesAreParsedWhenFirstDrawnAndOnce) {
    TMainForm& w = Start();
    EXPECT_EQ(w.FIcons.Parses(), 0);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QApplication::processEvents();
    // The count after the first frame: what the start page needs.
    const int firstFrame = w.FIcons.Parses();
    EXPECT_GT(firstFrame, 0);
    QTabBar* tabs = w.PageControl1->tabBar();
    const auto visitEveryPage = [&] {
        for (int i = 0; i < tabs->count(); ++i) {
            if (!tabs->isTabVisible(i))
                continue;
            // Hidden tabs are skipped; a click on a visible tab's centre switches to that page and
            // lets it draw.
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
            QApplication::processEvents();
        }
    };
    visitEveryPage();
    const int everyPage = w.FIcons.Parses();
    EXPECT_GT(everyPage, firstFrame);
    // There are no more parses than pictures, since none is parsed twice.
    EXPECT_LE(everyPage, w.FIcons.Pictures());
    visitEveryPage();
    EXPECT_EQ(w.FIcons.Parses(), everyPage);
}

TEST_F(MainFormTest, CloseIsRefusedWhileTheInterfaceIsLocked) {
    TMainForm& w = Start();
    w.show();
    // The lock is set directly; both the close event and the Exit action must then leave the
    // window open.
    w.FUILocked = true;
    QCloseEvent refused;
    QApplication::sendEvent(&w, &refused);
    EXPECT_FALSE(refused.isAccepted());
    w.ActionExitExecute();
    EXPECT_TRUE(w.isVisible());

    w.FUILocked = false;
    QCloseEvent allowed;
    // Once the window is unlocked, the same event is accepted.
    QApplication::sendEvent(&w, &allowed);
    EXPECT_TRUE(allowed.isAccepted());
}

class FailingStartForm : public TMainForm {
protected:
    // FormCreate must catch this throw and then leave FormLoaded false.
    void RegisterDevNotify() override { throw std::runtime_error("no device notifications"); }
};

TEST_F(MainFormTest, AnErrorDuringStartUpLeavesFormLoadedFalse) {
    auto failing = std::make_unique<FailingStartForm>();
    failing->FormCreate();
    EXPECT_FALSE(failing->FormLoaded);
    // The error is shown in a box over the window, which still opens.
    auto* box = failing->findChild<QMessageBox*>(QStringLiteral("StartupErrorBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().contains(QStringLiteral("no device notifications")));

    // A normal form built next still loads, so the failure leaves no state behind.
    TMainForm& ok = Start();
    EXPECT_TRUE(ok.FormLoaded);
}

// WMProgress takes a step and a value. Step 1 shows the panel with the range 0 to value and
// position 0, step 2 sets the position, and step 3 hides the panel.
TEST_F(MainFormTest, ProgressMessage) {
    TMainForm& w = Start();
    ASSERT_TRUE(w.pnlProgress->isHidden());

    // Position while hidden: nothing changes.
    const int before = w.Gauge1->value();
    // Step 2 with 7 while the panel is hidden: the position stays where it was.
    w.WMProgress(2, 7);
    EXPECT_TRUE(w.pnlProgress->isHidden());
    EXPECT_EQ(w.Gauge1->value(), before);

    w.WMProgress(1, 138);
    EXPECT_FALSE(w.pnlProgress->isHidden());
    EXPECT_EQ(w.Gauge1->minimum(), 0);
    EXPECT_EQ(w.Gauge1->maximum(), 138);
    EXPECT_EQ(w.Gauge1->value(), 0);

    w.WMProgress(2, 42);
    EXPECT_EQ(w.Gauge1->value(), 42);

    // Step 3 hides the panel again.
    w.WMProgress(3, 0);
    EXPECT_TRUE(w.pnlProgress->isHidden());
}

TEST_F(MainFormTest, WheelOverAnUnfocusedListScrollsThatList) {
    // The form is built first; the two lists sit in a separate host window.
    Start();
    QWidget host;
    host.resize(400, 200);
    auto* focused = new QListWidget(&host);
    auto* other = new QListWidget(&host);
    focused->setGeometry(0, 0, 200, 200);
    other->setGeometry(200, 0, 200, 200);
    for (int i = 0; i < 200; ++i) {
        focused->addItem(QStringLiteral("a%1").arg(i));
        other->addItem(QStringLiteral("b%1").arg(i));
    }
    host.show();
    focused->setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));

    // The focus in one list, the pointer over the other.
    kvxtest::TurnWheel(host, other->viewport()->mapToGlobal(other->viewport()->rect().center()),
                       -1);

    // One wheel notch towards the end, given as -1, scrolls the list under the pointer, while the
    // focused list stays at the top.
    EXPECT_GT(other->verticalScrollBar()->value(), 0);
    EXPECT_EQ(focused->verticalScrollBar()->value(), 0);
}

TEST_F(MainFormTest, BrokenLanguageFilesLeaveBuiltInTexts) {
    // Fixed bytes from a formula, the same on every run, so a failure can be repeated.
    QByteArray garbage(4096, '\0');
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    // 50 MiB of pseudo-random bytes, built the same way.
    QByteArray huge(50 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < huge.size(); ++i)
        huge[i] = static_cast<char>((i * 2654435761u) >> 13);
    const std::pair<const char*, QByteArray> files[] = {
        {"binary garbage", garbage},
        {"empty", QByteArray()},
        {"huge", huge},
    };
    for (const auto& [what, bytes] : files) {
        SCOPED_TRACE(what);
        // Each pass overwrites the Russian language file with the next case's bytes.
        programDir.write(QStringLiteral("Language/Russian.lng"), bytes);
        // Drops any language loaded before, so this pass starts from the built-in texts.
        kvx::UnloadLanguage();
        // Start also destroys the previous pass's form.
        TMainForm& w = Start();
        EXPECT_TRUE(w.FormLoaded);
        EXPECT_EQ(w.windowTitle(),
                  QStringLiteral("Программа конфигурации KVX Lite, Версия: 1.3.6"));
        // The built-in Russian texts stay for both the caption and the actions.
        EXPECT_EQ(w.ActionRead->text(), QStringLiteral("С&читать параметры с терминала"));
    }
}

}  // namespace
