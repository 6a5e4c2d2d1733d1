#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPixmapCache>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/EnableRule.h"
#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "support/ModalWatcher.h"
#include "support/WindowTest.h"
#include "support/Worker.h"
#include "ui/AboutBox.h"

using kvx::TEnableInputs;
using kvx::TEnableState;
using kvxtest::PumpUntil;
using kvxtest::RunQueued;

namespace {

TEnableState State(std::initializer_list<bool TEnableState::*> enabled) {
    TEnableState s;
    for (bool TEnableState::*field : enabled)
        s.*field = true;
    return s;
}

TEST(EnableRule, Table) {
    using S = TEnableState;
    const auto firmware = State({&S::restart, &S::read, &S::write, &S::format, &S::readStatus,
                                 &S::readTroubleCodes, &S::openFirmware, &S::termSend,
                                 &S::commonRefresh, &S::modemInfoRequest, &S::stateRequest});
    const auto boot = State(
        {&S::restart, &S::readTroubleCodes, &S::openFirmware, &S::termSend, &S::commonRefresh});
    struct Case {
        const char* what;
        TEnableInputs in;
        TEnableState expected;
    };
    auto with = [](TEnableState s, bool TEnableState::*field) {
        s.*field = true;
        return s;
    };
    const Case cases[] = {
        {"disconnected: nothing", {false, kvx::TSTATE_FIRM, true, 1000, kvx::kApplicationBase}, {}},
        {"locked: nothing, whatever the unit allows",
         {true, kvx::TSTATE_FIRM, true, 1000, kvx::kApplicationBase, true},
         {}},
        {"application firmware", {true, kvx::TSTATE_FIRM, false, 0, 0}, firmware},
        {"unknown program counts as not firmware", {true, kvx::TSTATE_UNKNOWN, false, 0, 0}, boot},
        {"boot loader", {true, kvx::TSTATE_BOOT, false, 0, 0}, boot},
        {"boot loader with codes stored",
         {true, kvx::TSTATE_BOOT, true, 0, 0},
         with(boot, &S::clearTroubleCodes)},
        {"header only is no image",
         {true, kvx::TSTATE_BOOT, false, 384, kvx::kApplicationBase},
         boot},
        {"boot-loader image: update, not via serial flash",
         {true, kvx::TSTATE_BOOT, false, 385, 0x08000000},
         with(boot, &S::updateFirmware)},
        {"application image: update via serial flash allowed",
         {true, kvx::TSTATE_FIRM, false, 385, kvx::kApplicationBase},
         with(with(firmware, &S::updateFirmware), &S::updateMethodOTA)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(kvx::ComputeEnableState(c.in), c.expected);
    }
}

class InterfaceLockTest : public kvxtest::WindowTest {};

TEST_F(InterfaceLockTest, LockDisablesAndArmsTheSafetyUnlock) {
    TMainForm& w = *form;
    w.FConnected = true;
    w.FDevState = kvx::TSTATE_FIRM;
    w.LockUI(false);
    ASSERT_TRUE(w.ActionRead->isEnabled());
    w.StatusBar1->setPanelText(4, QStringLiteral("old error"));

    w.LockUI(true);
    EXPECT_TRUE(w.FUILocked);
    EXPECT_FALSE(w.ActionRead->isEnabled());
    EXPECT_FALSE(w.ActionRestart->isEnabled());
    EXPECT_TRUE(w.ActionConnect->isEnabled());  // never disabled by the lock
    EXPECT_TRUE(w.StatusBar1->panelText(4).isEmpty());
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 5000);

    // An unlock request shortens the wait; a second lock restarts the safety period.
    w.UnLockUI();
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 10);
    w.LockUI(true);
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 5000);

    // The expiry unlocks and enables by the rule.
    w.WMTimer(TMainForm::kTimerUnlock);
    EXPECT_FALSE(w.FUILocked);
    EXPECT_TRUE(w.ActionRead->isEnabled());
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 0);
}

// Every control the lock disables is enabled on the unlock exactly as the rule says, for each
// state of the unit.
TEST_F(InterfaceLockTest, TheUnlockWiresTheRuleToEveryControl) {
    TMainForm& w = *form;
    using S = TEnableState;
    const struct {
        const char* name;
        bool S::*field;
    } controls[] = {
        {"ActionRestart", &S::restart},
        {"ActionRead", &S::read},
        {"ActionWrite", &S::write},
        {"ActionFormat", &S::format},
        {"ActionReadStatus", &S::readStatus},
        {"ActionReadTroubleCodes", &S::readTroubleCodes},
        {"ActionClearTroubleCodes", &S::clearTroubleCodes},
        {"ActionOpenFirmware", &S::openFirmware},
        {"ActionUpdateFirmware", &S::updateFirmware},
        {"cbUpdateMethodOTA", &S::updateMethodOTA},
        {"btnTermSend", &S::termSend},
        {"btnCommonRefresh", &S::commonRefresh},
        {"btnModemInfoRequest", &S::modemInfoRequest},
        {"btnStateRequest", &S::stateRequest},
        {"chkStateRequest", &S::stateRequest},
    };
    const TEnableInputs states[] = {
        {false, kvx::TSTATE_FIRM, true, 1000, kvx::kApplicationBase},
        {true, kvx::TSTATE_FIRM, false, 0, 0},
        {true, kvx::TSTATE_FIRM, true, 1000, kvx::kApplicationBase},
        {true, kvx::TSTATE_BOOT, true, 1000, 0x08000000},
        {true, kvx::TSTATE_UNKNOWN, false, 0, 0},
    };
    int checked = 0;
    for (const TEnableInputs& in : states) {
        SCOPED_TRACE(::testing::Message() << in.connected << ' ' << int(in.devState) << ' '
                                          << in.errorCodesStored << ' ' << in.imageSize);
        w.FConnected = in.connected;
        w.FDevState = in.devState;
        w.FThereAreErrorCodes = in.errorCodesStored;
        w.FFirmware.FFWData = QByteArray(in.imageSize, '\0');
        w.FFirmware.FFWBase = in.imageBase;
        w.LockUI(true);
        w.LockUI(false);
        const TEnableState expected = kvx::ComputeEnableState(in);
        for (const auto& c : controls) {
            // Controls of pages that are not built yet are left out until they are.
            QObject* control = w.findChild<QObject*>(QLatin1String(c.name));
            if (control == nullptr)
                continue;
            ++checked;
            const bool enabled = control->property("enabled").toBool();
            EXPECT_EQ(enabled, expected.*(c.field)) << c.name;
        }
    }
    EXPECT_GE(checked, 9 * 5);
}

TEST_F(InterfaceLockTest, TheAboutBoxOpensWhileAnOperationRuns) {
    TMainForm& w = *form;
    w.FConnected = true;
    std::atomic<bool> release = false;
    ASSERT_TRUE(w.StartDeviceOperation({false, true, false, [&] {
                                            while (!release)
                                                std::this_thread::yield();
                                        }}));
    ASSERT_TRUE(PumpUntil([&] { return w.FUIKeepLocked.load(); }));
    QString product;
    kvxtest::ModalWatcher<TAboutBox1> watcher([&](TAboutBox1& box) {
        product = box.ProductName->text();
        box.OKButton->click();
    });
    w.ActionAbout->trigger();
    EXPECT_TRUE(watcher.seen());
    EXPECT_FALSE(product.isEmpty());
    EXPECT_TRUE(w.FUILocked);
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return !w.FUILocked; }));
}

TEST_F(InterfaceLockTest, UnlockRequestsThatChangeNothing) {
    TMainForm& w = *form;
    w.StopUnLockUITimer();  // the disconnection at start-up asked for an unlock
    w.UnLockUI();           // not locked
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 0);

    w.LockUI(true);
    w.StopUnLockUITimer();
    w.FUIKeepLocked = true;
    w.UnLockUI();  // a long operation runs
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 0);
    EXPECT_TRUE(w.FUILocked);
}

// The unit of a long operation is lost and found again as it restarts: neither the disconnection
// nor a safety unlock armed just before the operation took over releases the interface.
TEST_F(InterfaceLockTest, OnlyTheEndOfALongOperationUnlocks) {
    TMainForm& w = *form;
    w.LockUI(true);
    w.StopUnLockUITimer();  // the worker took over
    w.FUIKeepLocked = true;
    w.Disconnect();
    w.LockUI(true);  // the reconnection
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 0);
    EXPECT_TRUE(w.FUILocked);

    w.SetWindowTimer(TMainForm::kTimerUnlock, 5000);
    w.WMTimer(TMainForm::kTimerUnlock);
    EXPECT_TRUE(w.FUILocked);
    EXPECT_TRUE(w.FUIKeepLocked);

    w.FUIKeepLocked = false;
    w.UnLockUI();
    ASSERT_TRUE(PumpUntil([&] { return !w.FUILocked; }));
}

TEST_F(InterfaceLockTest, UnlockHidesTheProgressPanel) {
    TMainForm& w = *form;
    w.LockUI(true);
    kvxtest::RunWorker([&] {
        w.SetupProgressBar(138);
        w.SetProgress(42);
    });
    EXPECT_FALSE(w.pnlProgress->isHidden());
    EXPECT_EQ(w.Gauge1->maximum(), 138);
    // The gauge takes the position with its next frame.
    EXPECT_TRUE(PumpUntil([&] { return w.Gauge1->value() == 42; }));
    w.LockUI(false);
    EXPECT_TRUE(w.pnlProgress->isHidden());
}

// A worker that moves the gauge goes on at once, even while the window is busy; the gauge shows
// the latest position with its next frame, and at the latest when the interface unlocks.
TEST_F(InterfaceLockTest, ProgressFromAWorkerDoesNotWaitForTheWindow) {
    using namespace std::chrono_literals;
    TMainForm& w = *form;
    w.LockUI(true);
    const auto leaveWithoutEvents = [&](int from, int to) {
        std::atomic<bool> left = false;
        std::thread worker([&] {
            for (int k = from; k <= to; ++k)
                w.SetProgress(k);
            left = true;
        });
        // This thread runs no events meanwhile: a worker waiting for it would not get through.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!left && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        const bool withoutWaiting = left;
        PumpUntil([&] { return left.load(); });
        worker.join();
        return withoutWaiting;
    };

    w.SetupProgressBar(138);
    ASSERT_TRUE(leaveWithoutEvents(1, 70));
    EXPECT_TRUE(PumpUntil([&] { return w.Gauge1->value() == 70; }));
    EXPECT_FALSE(w.pnlProgress->isHidden());

    ASSERT_TRUE(leaveWithoutEvents(71, 138));
    w.LockUI(false);
    EXPECT_EQ(w.Gauge1->value(), 138);
    EXPECT_TRUE(w.pnlProgress->isHidden());
    // The next operation's gauge starts from its own 0.
    w.LockUI(true);
    w.SetupProgressBar(100);
    EXPECT_EQ(w.Gauge1->maximum(), 100);
    EXPECT_EQ(w.Gauge1->value(), 0);
    w.LockUI(false);
    EXPECT_EQ(w.Gauge1->value(), 0);
}

// The panel keeps its place while hidden, so that an operation's start and end do not lay out
// the pages of a shown window again.
TEST_F(InterfaceLockTest, TheProgressPanelComesAndGoesWithoutMovingThePages) {
    TMainForm& w = *form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QRect pages = w.PageControl1->geometry();
    w.LockUI(true);
    w.SetupProgressBar(10);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_TRUE(w.pnlProgress->isVisible());
    EXPECT_EQ(w.PageControl1->geometry(), pages);
    EXPECT_GE(w.pnlProgress->mapTo(w.PageControl1->parentWidget(), QPoint()).y(), pages.bottom());
    w.LockUI(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_FALSE(w.pnlProgress->isVisible());
    EXPECT_EQ(w.PageControl1->geometry(), pages);
}

// Names the widgets whose layout is asked to run again.
class LayoutRequests : public QObject {
public:
    LayoutRequests() { QCoreApplication::instance()->installEventFilter(this); }
    QStringList seen;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() == QEvent::LayoutRequest && widget != nullptr &&
            widget->layout() != nullptr)
            seen << widget->objectName();
        return false;
    }
};

// A layout request runs a layout, whose change asks the next one up in a request of its own:
// the window has settled when a round of them starts no more.
void SettleLayouts() {
    for (int pass = 0; pass < 20; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The window shown, unlocked, with a unit running its firmware: every device action enabled.
void ShowUnlockedForFirmware(TMainForm& w) {
    w.FConnected = true;
    w.FDevState = kvx::TSTATE_FIRM;
    w.LockUI(false);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
}

// Locking and unlocking only enable and disable controls: nothing of a shown window is laid out
// again for it, so nothing is repainted beyond the controls that changed.
TEST_F(InterfaceLockTest, LockAndUnlockLayNothingOutAgain) {
    TMainForm& w = *form;
    ShowUnlockedForFirmware(w);
    SettleLayouts();
    for (int round = 0; round < 2; ++round) {
        LayoutRequests requests;
        w.LockUI(true);
        w.SetupProgressBar(10);
        SettleLayouts();
        EXPECT_TRUE(requests.seen.isEmpty()) << requests.seen.join(u' ').toStdString();
        requests.seen.clear();
        w.LockUI(false);
        SettleLayouts();
        EXPECT_TRUE(requests.seen.isEmpty()) << requests.seen.join(u' ').toStdString();
        EXPECT_TRUE(w.ActionRead->isEnabled());
    }
}

// The lock greys the device actions' buttons and the unlock restores them, at every operation:
// both forms of each icon are drawn once and kept, even when Qt's pixmap cache has dropped them
// (it drops what has not been used for a while), and buttons showing the same picture share its
// drawings.
TEST_F(InterfaceLockTest, LockAndUnlockShowIconFormsDrawnOnce) {
    TMainForm& w = *form;
    ShowUnlockedForFirmware(w);
    const auto forms = [&](QIcon::Mode mode) {
        std::vector<qint64> keys;
        for (const QAction* action : {w.ActionRestart, w.ActionRead, w.ActionWrite})
            keys.push_back(action->icon().pixmap(w.ToolBar1->iconSize(), mode).cacheKey());
        return keys;
    };
    w.LockUI(true);
    QApplication::processEvents();
    const std::vector<qint64> greyed = forms(QIcon::Disabled);
    w.LockUI(false);
    QApplication::processEvents();
    const std::vector<qint64> normal = forms(QIcon::Normal);
    const int parses = w.FIcons.Parses();

    QPixmapCache::clear();
    w.LockUI(true);
    QApplication::processEvents();
    EXPECT_EQ(forms(QIcon::Disabled), greyed);
    w.LockUI(false);
    QApplication::processEvents();
    EXPECT_EQ(forms(QIcon::Normal), normal);
    EXPECT_EQ(w.FIcons.Parses(), parses);

    const QSize small(16, 16);
    const qint64 refresh = w.btnCommonRefresh->icon().pixmap(small).cacheKey();
    EXPECT_EQ(w.btnModemInfoRequest->icon().pixmap(small).cacheKey(), refresh);
    EXPECT_EQ(w.btnStateRequest->icon().pixmap(small).cacheKey(), refresh);
}

TEST_F(InterfaceLockTest, OperationPreconditions) {
    TMainForm& w = *form;
    std::atomic<int> runs = 0;
    const auto op = [&](bool firmware) {
        return TMainForm::TDeviceOperation{firmware, false, false, [&] { ++runs; }};
    };
    EXPECT_FALSE(w.StartDeviceOperation(op(false)));  // not connected
    w.FConnected = true;
    EXPECT_FALSE(w.StartDeviceOperation(op(true)));  // no firmware running
    w.FUILocked = true;
    EXPECT_FALSE(w.StartDeviceOperation(op(false)));  // locked
    w.FUILocked = false;
    EXPECT_TRUE(w.StartDeviceOperation(op(false)));
    ASSERT_TRUE(PumpUntil([&] { return !w.FUILocked; }));
    EXPECT_EQ(runs, 1);
}

TEST_F(InterfaceLockTest, AWorkerThatThrowsStillUnlocks) {
    TMainForm& w = *form;
    w.FConnected = true;
    ASSERT_TRUE(w.StartDeviceOperation(
        {false, true, false, [] { throw std::runtime_error("the unit went away"); }}));
    ASSERT_TRUE(PumpUntil([&] { return !w.FUILocked; }));
    EXPECT_FALSE(w.FUIKeepLocked);
    EXPECT_FALSE(w.FTermLogSuspend);
    // The command lock was released on the way out.
    EXPECT_TRUE(w.FCommLock.try_lock());
    w.FCommLock.unlock();
}

TEST_F(InterfaceLockTest, LongOperationKeepsTheLockUntilItEnds) {
    TMainForm& w = *form;
    w.FConnected = true;
    std::atomic<bool> release = false;
    std::atomic<bool> suspendedInside = false;
    std::atomic<bool> unlockAsked = false;
    ASSERT_TRUE(w.StartDeviceOperation({false, true, false, [&] {
                                            suspendedInside = w.FTermLogSuspend.load();
                                            w.UnLockUI();  // ignored while it runs
                                            unlockAsked = true;
                                            while (!release)
                                                std::this_thread::yield();
                                        }}));
    // Once what the worker handed on by then has run, the interface is still locked: the safety
    // unlock was stopped, and the unlock it asked for ignored.
    ASSERT_TRUE(PumpUntil([&] { return unlockAsked.load(); }));
    ASSERT_TRUE(RunQueued(w));
    EXPECT_TRUE(w.FUILocked);
    EXPECT_EQ(w.WindowTimerPeriod(TMainForm::kTimerUnlock), 0);
    release = true;
    ASSERT_TRUE(PumpUntil([&] { return !w.FUILocked; }));
    EXPECT_TRUE(suspendedInside);
}

TEST_F(InterfaceLockTest, DestroyingTheWindowWaitsForItsWorkers) {
    TMainForm& w = *form;
    w.FConnected = true;
    std::atomic<bool> started = false;
    std::atomic<bool> logged = false;
    // The worker logs (a hand-over to the UI thread) while the window is being destroyed.
    ASSERT_TRUE(w.StartDeviceOperation({false, false, false, [&] {
                                            started = true;
                                            std::this_thread::sleep_for(
                                                std::chrono::milliseconds(50));
                                            try {
                                                w.Log(QStringLiteral("late line"));
                                                logged = true;
                                            } catch (const kvx::EWindowClosing&) {
                                            }
                                        }}));
    ASSERT_TRUE(PumpUntil([&] { return started.load(); }));
    form.reset();  // must neither hang nor free what the worker still uses
    SUCCEED();
}

}  // namespace
