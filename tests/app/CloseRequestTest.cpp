// A close request while the interface is locked is refused, and carried out once it unlocks.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>
#include <chrono>
#include <functional>

#include "app/MainForm.h"
#include "emulator/Fault.h"
#include "support/AppFolders.h"
#include "support/UnitRig.h"
#include "support/WindowTest.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxtest::PumpUntil;

namespace {

class CloseRequestTest : public kvxtest::WindowTest {};

TEST_F(CloseRequestTest, ARefusedCloseHappensWhenTheInterfaceUnlocks) {
    const struct {
        const char* what;
        std::function<void(TMainForm&)> request;
    } requests[] = {
        {"close box", [](TMainForm& w) { w.close(); }},
        {"Exit", [](TMainForm& w) { w.ActionExit->trigger(); }},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.what);
        SetUp();
        form->show();
        form->LockUI(true);
        r.request(*form);
        QTest::qWait(50);
        EXPECT_TRUE(form->isVisible());

        // Unlocked and locked again before the window got to it: it waits for that one too.
        form->LockUI(false);
        form->LockUI(true);
        QTest::qWait(50);
        EXPECT_TRUE(form->isVisible());

        form->LockUI(false);
        EXPECT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 2s));
    }
}

TEST_F(CloseRequestTest, AnUnlockWithoutARequestLeavesTheWindowOpen) {
    form->show();
    form->LockUI(true);
    form->LockUI(false);
    QTest::qWait(50);
    EXPECT_TRUE(form->isVisible());
    // A request that was carried out is not remembered for the next operation.
    form->close();
    form->show();
    form->LockUI(true);
    form->LockUI(false);
    QTest::qWait(50);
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
    QTest::qWait(20);
    EXPECT_TRUE(form->isVisible());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    EXPECT_TRUE(PumpUntil([&] { return !form->isVisible(); }, 2s));
}

}  // namespace
