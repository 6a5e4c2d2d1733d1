// Close requests while the interface is locked: refused, and carried out once it unlocks when
// the lock is a short one; refused with a message naming the operation while a long operation
// runs, and then not carried out by itself.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QMessageBox>
#include <QPointer>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <functional>

#include "app/MainForm.h"
#include "emulator/Fault.h"
#include "emulator/TroubleCodeArea.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/FirmwareFileMaker.h"
#include "support/ModalWatcher.h"
#include "support/OpenFirmware.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"
#include "support/WindowTest.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxtest::PumpUntil;
using kvxtest::RunQueued;

namespace {

// The ways a close request reaches the window.
struct CloseRequest {
    const char* what;
    std::function<void(TMainForm&)> request;
};

const CloseRequest kCloseRequests[] = {
    {"close box", [](TMainForm& w) { w.close(); }},
    {"Exit", [](TMainForm& w) { w.ActionExit->trigger(); }},
    // As the window manager asks: to the window's platform window, which asks the widget.
    {"window manager",
     [](TMainForm& w) {
         QCloseEvent event;
         QApplication::sendEvent(w.windowHandle(), &event);
     }},
};

QString OperationStillRunningText(const QString& operation) {
    return QStringLiteral(
               "Выполняется операция «%1».\r\nОкно можно будет закрыть после её "
               "завершения.")
        .arg(operation);
}

class CloseRequestTest : public kvxtest::WindowTest {};

TEST_F(CloseRequestTest, ARefusedCloseHappensWhenTheInterfaceUnlocks) {
    for (const CloseRequest& r : kCloseRequests) {
        SCOPED_TRACE(r.what);
        SetUp();
        form->show();
        form->LockUI(true);
        // Refused without a word.
        kvxtest::ModalWatcher<QMessageBox> box([](QMessageBox& b) { b.close(); });
        r.request(*form);
        ASSERT_TRUE(RunQueued(*form));
        EXPECT_TRUE(form->isVisible());
        EXPECT_FALSE(box.seen());

        // Unlocked and locked again before the window got to it: it waits for that one too.
        form->LockUI(false);
        form->LockUI(true);
        ASSERT_TRUE(RunQueued(*form));  // the close the unlock asked for has come
        EXPECT_TRUE(form->isVisible());

        form->LockUI(false);
        EXPECT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 2s));
    }
}

TEST_F(CloseRequestTest, AnUnlockWithoutARequestLeavesTheWindowOpen) {
    form->show();
    form->LockUI(true);
    form->LockUI(false);
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(form->isVisible());
    // A request that was carried out is not remembered for the next operation.
    form->close();
    form->show();
    form->LockUI(true);
    form->LockUI(false);
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(form->isVisible());
}

TEST(CloseDuringIdentification, TheWindowClosesAsSoonAsIdentificationEnds) {
    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    kvxemu::Emulator& emu = rig.Plug(0);
    // A slow unit keeps the identification, and the lock, running for a while.
    emu.AddFault(kvxemu::Fault::Delay(400ms).ForWord("sn"));
    auto form = rig.MakeForm();
    form->show();
    form->ActionConnectExecute();
    ASSERT_TRUE(PumpUntil([&] { return form->FUILocked.load(); }, 5s));
    form->close();
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    EXPECT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 2s));
}

// A unit connected and identified, with an image ready to be written into it.
class CloseDuringALongOperation : public ::testing::Test {
protected:
    void SetUp() override {
        kvxemu::UnitModel unit;
        kvxemu::StoreTroubleCodes(unit.flash, std::vector<kvxemu::TroubleCode>{{.code = 80}});
        unit.flash.SetCapacity(0x82000 + 4 * 4096);
        emu = &rig.Plug(0, {}, unit);
        form = rig.MakeForm();
        form->show();
        form->ActionConnectExecute();
        ASSERT_TRUE(kvxtest::WaitIdentified(*form));
        kvxtest::OpenFirmware(*form, dir.write("new.fwu", kvxtest::MakeFirmwareFile({})));
        ASSERT_TRUE(form->ActionUpdateFirmware->isEnabled());
    }

    kvxtest::AppFolders folders;
    kvxtest::TempDir dir;
    kvxtest::UnitRig rig;
    kvxemu::Emulator* emu = nullptr;
    std::unique_ptr<TMainForm> form;
};

TEST_F(CloseDuringALongOperation, IsRefusedWithAMessageAndTheOutcomeStaysInView) {
    // Erasing the staging area takes the unit a while.
    emu->AddFault(kvxemu::Fault::Delay(2s).ForWord("sfer"));
    form->cbUpdateMethodOTA->setChecked(true);
    form->PageControl1->setCurrentWidget(form->tsCommon);
    form->ActionUpdateFirmware->trigger();
    ASSERT_TRUE(form->FUILocked);

    bool screenshot = true;
    for (const CloseRequest& r : kCloseRequests) {
        SCOPED_TRACE(r.what);
        QString text;
        QString caption;
        kvxtest::ModalWatcher<QMessageBox> box([&](QMessageBox& b) {
            text = b.text();
            caption = b.windowTitle();
            if (std::exchange(screenshot, false)) {
                QTest::qWait(300);  // the overlay fades in
                EXPECT_FALSE(kvxtest::SaveScreenshot(b, QStringLiteral("close-refused")).isEmpty());
            }
            b.button(QMessageBox::Ok)->click();
        });
        r.request(*form);
        ASSERT_TRUE(box.seen());
        EXPECT_EQ(text, OperationStillRunningText(QStringLiteral("Обновить прошивку")));
        EXPECT_EQ(caption, QStringLiteral("Предупреждение"));
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_EQ(emu->ReceivedCommands().back().rfind("sfer", 0), 0u) << "the update is still erasing";

    ASSERT_TRUE(PumpUntil([&] { return !form->FUILocked && !form->FConnecting; }, 60s));
    // Whatever the window was asked to do when it unlocked has been done.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->reUpdateLog->document()->lastBlock().text(),
              QStringLiteral("> Обновление прошивки выполнено!"));

    form->close();
    EXPECT_FALSE(form->isVisible());
}

// The refused-close warning belongs to the operation that runs: it goes when the operation ends,
// before a box the operation ends with, so that it never stays open under (or after) that box.
TEST_F(CloseDuringALongOperation, TheWarningGoesWhenTheOperationEnds) {
    const struct {
        const char* what;
        std::function<void()> start;
        bool endsWithABox;
    } cases[] = {
        {"a Read that fails",
         [&] {
             emu->AddFault(kvxemu::Fault::Delay(500ms).ForWord("nop"));
             emu->AddFault(kvxemu::Fault::Fail({"Error"}).ForParams({"EGTS_UNIT_ID"}));
             QTest::mouseClick(form->ToolBar1->widgetForAction(form->ActionRead), Qt::LeftButton);
         },
         true},
        {"an erase, which reports its end",
         [&] {
             emu->AddFault(kvxemu::Fault::Delay(1s).ForWord("sfid"));
             QTest::mouseClick(form->FBlackBox.btnFormat, Qt::LeftButton);
         },
         true},
        {"a firmware update, which reports into the pane",
         [&] {
             emu->AddFault(kvxemu::Fault::Delay(1s).ForWord("sfer"));
             form->cbUpdateMethodOTA->setChecked(true);
             QTest::mouseClick(form->FFirmware.btnUpdateFirmware, Qt::LeftButton);
         },
         false},
    };
    form->PageControl1->setCurrentWidget(form->tsCommon);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(kvxtest::WaitSettled(*form, 30s));
        const QString warningText = OperationStillRunningText(QString()).left(20);
        QPointer<QMessageBox> warning;
        bool warningSeen = false;
        bool resultSeen = false;
        bool warningUnderResult = false;
        bool warningAfterEnd = false;
        const auto warningOpen = [&] {
            const QMessageBox* box = warning.data();
            return box != nullptr && box->isVisible();
        };
        // The fitter answers the erase's question, reads the result, and looks whether the
        // warning is still there once the operation has ended.
        QTimer look;
        QObject::connect(&look, &QTimer::timeout, [&] {
            const QList<QMessageBox*> boxes = form->findChildren<QMessageBox*>();
            for (QMessageBox* box : boxes) {
                if (box->isVisible() && box->text().startsWith(warningText)) {
                    warning = box;
                    warningSeen = true;
                }
            }
            for (QMessageBox* box : boxes) {
                if (!box->isVisible() || box == warning)
                    continue;
                if (QAbstractButton* yes = box->button(QMessageBox::Yes)) {
                    yes->click();
                    continue;
                }
                resultSeen = true;
                warningUnderResult = warningUnderResult || warningOpen();
                box->button(QMessageBox::Ok)->click();
            }
            const bool ended = form->FLongOperation == nullptr && !form->FUILocked;
            if (ended && warningOpen()) {
                warningAfterEnd = true;
                warning->button(QMessageBox::Ok)->click();
            }
        });
        look.start(10);
        c.start();
        ASSERT_TRUE(form->FUILocked);
        form->close();
        EXPECT_TRUE(PumpUntil([&] { return !form->FUILocked && !form->FConnecting; }, 60s));
        EXPECT_TRUE(warningSeen);
        EXPECT_EQ(resultSeen, c.endsWithABox);
        EXPECT_FALSE(warningUnderResult);
        EXPECT_FALSE(warningAfterEnd);
        // Whatever the window was asked to do when it unlocked has been done.
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(form->isVisible());
    }
}

// Each long operation names itself; the window stays open after each.
TEST_F(CloseDuringALongOperation, TheMessageNamesTheOperationThatRuns) {
    // Questions are answered Yes, reports taken note of.
    QStringList boxes;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        boxes << box->text();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        (yes != nullptr ? yes : box->button(QMessageBox::Ok))->click();
    });
    answer.start(10);
    for (QAction* action :
         {form->ActionRead, form->ActionWrite, form->ActionReadStatus, form->ActionReadTroubleCodes,
          form->ActionClearTroubleCodes, form->ActionFormat, form->ActionRestart}) {
        SCOPED_TRACE(action->objectName().toStdString());
        ASSERT_TRUE(action->isEnabled());
        boxes.clear();
        // The operation's first command takes the unit a while.
        emu->AddFault(kvxemu::Fault::Delay(1s));
        action->trigger();
        ASSERT_TRUE(form->FUILocked);
        form->close();
        EXPECT_TRUE(boxes.contains(OperationStillRunningText(action->iconText())))
            << boxes.join(u'|').toStdString();
        ASSERT_TRUE(kvxtest::WaitSettled(*form, 30s));
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(form->isVisible());
    }
}

}  // namespace
