// Long operations whose unit stays away longer than the safety unlock of the interface: the
// interface stays locked until the operation's worker ends, nothing else starts meanwhile, and
// the window unlocks once, at the end.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/FirmwareFileMaker.h"
#include "support/ModalWatcher.h"
#include "support/OpenFirmware.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::PumpUntil;

namespace {

// Longer than the 5 s safety unlock.
constexpr std::chrono::milliseconds kAway = 8s;

// Looks at the lock before every event the window's thread handles, so that an unlock is seen
// even when the next event locks again.
class LockSampler : public QObject {
public:
    LockSampler(const TMainForm& form, std::function<bool()> ended)
        : form_(form), ended_(std::move(ended)) {
        qApp->installEventFilter(this);
    }
    ~LockSampler() override { qApp->removeEventFilter(this); }
    // Events handled with the interface unlocked before the operation had ended.
    int unlockedEarly() const { return unlockedEarly_; }

protected:
    bool eventFilter(QObject*, QEvent*) override {
        if (!form_.FUILocked && !ended_())
            ++unlockedEarly_;
        return false;
    }

private:
    const TMainForm& form_;
    std::function<bool()> ended_;
    int unlockedEarly_ = 0;
};

class LongOperationAwayTest : public ::testing::Test {
protected:
    void SetUp() override {
        emu = &rig.Plug(0);
        emu->WithUnit([](kvxemu::UnitModel& unit) { unit.restartAway = kAway; });
        form = rig.MakeForm();
        form->show();
        form->ActionConnectExecute();
        ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    }

    void OpenFirmware() {
        kvxtest::OpenFirmware(*form, dir.write("new.fwu", kvxtest::MakeFirmwareFile({})));
        ASSERT_TRUE(form->ActionUpdateFirmware->isEnabled());
    }

    // The unit was lost and has been found and identified again.
    bool Back() {
        lost = lost || !form->FConnected;
        return lost && form->FConnected && !form->FConnecting && !form->FIdentifying;
    }

    // What a fitter tries while waiting: another update, a restart.
    void TryAnotherOperation() {
        for (QAbstractButton* button :
             {static_cast<QAbstractButton*>(form->FFirmware.btnUpdateFirmware),
              qobject_cast<QAbstractButton*>(form->ToolBar1->widgetForAction(form->ActionRestart))})
            QTest::mouseClick(button, Qt::LeftButton);
    }

    // Runs an operation that the unit's absence interrupts, until it has ended and the window
    // has unlocked. Once the unit is back, it stays away only briefly on later restarts, and a
    // moment later the fitter tries to start something else if the operation still runs.
    void RunUntilUnlocked(const std::function<bool()>& ended) {
        LockSampler sampler(*form, ended);
        std::optional<std::chrono::steady_clock::time_point> backAt;
        bool tried = false;
        EXPECT_TRUE(PumpUntil(
            [&] {
                const auto now = std::chrono::steady_clock::now();
                if (!backAt && Back()) {
                    backAt = now;
                    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.restartAway = 300ms; });
                }
                if (backAt && !tried && now - *backAt >= 200ms) {
                    tried = true;
                    if (!ended())
                        TryAnotherOperation();
                }
                return ended() && !form->FUILocked && !form->FConnecting;
            },
            60s));
        EXPECT_TRUE(lost);
        EXPECT_EQ(sampler.unlockedEarly(), 0);
    }

    kvxtest::AppFolders folders;
    kvxtest::TempDir dir;
    kvxtest::UnitRig rig;
    kvxemu::Emulator* emu = nullptr;
    std::unique_ptr<TMainForm> form;
    bool lost = false;
};

struct RestartingCase {
    const char* name;
    std::function<void(TMainForm&)> start;
    bool needsImage;  // an update: a firmware image is opened first
    // The operation's last word.
    std::function<bool(const TMainForm&)> ended;
    std::size_t restarts;
    std::size_t nops;
};

void PrintTo(const RestartingCase& c, std::ostream* os) {
    *os << c.name;
}

bool UpdateDone(const TMainForm& form) {
    return form.reUpdateLog->document()->lastBlock().text() ==
           QStringLiteral("> Обновление прошивки выполнено!");
}

class UnitAwayDuringOperation : public LongOperationAwayTest,
                                public ::testing::WithParamInterface<RestartingCase> {};

TEST_P(UnitAwayDuringOperation, InterfaceStaysLockedUntilTheOperationEnds) {
    const RestartingCase& c = GetParam();
    if (c.needsImage)
        OpenFirmware();
    emu->ClearReceived();
    c.start(*form);
    ASSERT_TRUE(form->FUILocked);
    RunUntilUnlocked([&] { return c.ended(*form); });
    EXPECT_EQ(emu->CountReceived("rst"), c.restarts);
    EXPECT_EQ(emu->CountReceived("nop"), c.nops);
    EXPECT_TRUE(form->FConnected);
}

const RestartingCase kRestartingCases[] = {
    {"Restart", [](TMainForm& w) { w.ActionRestart->trigger(); }, false,
     [](const TMainForm& w) {
         return w.mmoLog->toPlainText().contains(QStringLiteral("Устройство перезапущено"));
     },
     1, 0},
    {"UpdateThroughTheSerialFlash",
     [](TMainForm& w) {
         w.cbUpdateMethodOTA->setChecked(true);
         w.ActionUpdateFirmware->trigger();
     },
     true, UpdateDone, 1, 1},
    // Away on the restart into the boot loader; back in the new firmware after a brief final
    // restart.
    {"UpdateThroughTheBootLoader",
     [](TMainForm& w) {
         w.cbUpdateMethodOTA->setChecked(false);
         w.ActionUpdateFirmware->trigger();
     },
     true, UpdateDone, 2, 1},
};

INSTANTIATE_TEST_SUITE_P(Cases, UnitAwayDuringOperation, ::testing::ValuesIn(kRestartingCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LongOperationAwayTest, ReadEndedByAnUnplugKeepsTheLockWhileItsMessageIsShown) {
    emu->AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_UNIT_ID"}));
    emu->ClearReceived();
    bool closed = false;
    bool progressShown = false;
    kvxtest::ModalWatcher<QMessageBox> box([&](QMessageBox& b) {
        // Plugged in again later; the fitter reads the message until the unit is back.
        emu->Restart(kAway);
        EXPECT_TRUE(PumpUntil([&] { return Back(); }, 30s));
        progressShown = form->pnlProgress->isVisible();
        closed = true;
        b.button(QMessageBox::Ok)->click();
    });
    form->ActionRead->trigger();
    ASSERT_TRUE(form->FUILocked);
    RunUntilUnlocked([&] { return closed; });
    EXPECT_TRUE(box.seen());
    EXPECT_TRUE(progressShown);
    EXPECT_EQ(emu->CountReceived("nop"), 1u);
    EXPECT_TRUE(form->ActionRead->isEnabled());
}

// The unit comes back at once but is slow to identify, and the fitter closes the message in the
// middle of that: the Read's end leaves the interface to the identification, which unlocks it.
TEST_F(LongOperationAwayTest, ReadEndedDuringItsUnitsIdentificationUnlocksAfterIt) {
    emu->AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_UNIT_ID"}));
    bool closed = false;
    bool identifying = false;
    kvxtest::ModalWatcher<QMessageBox> box([&](QMessageBox& b) {
        emu->AddFault(Fault::Delay(1500ms).ForWord("sn"));
        emu->Restart(300ms);
        identifying = PumpUntil([&] { return form->FIdentifying.load(); }, 30s);
        closed = true;
        b.button(QMessageBox::Ok)->click();
    });
    const auto ended = [&] { return closed && !form->FConnecting; };
    LockSampler sampler(*form, ended);
    form->ActionRead->trigger();
    ASSERT_TRUE(form->FUILocked);
    EXPECT_TRUE(PumpUntil([&] { return ended() && !form->FUILocked; }, 30s));
    EXPECT_TRUE(box.seen());
    EXPECT_TRUE(identifying);
    EXPECT_EQ(sampler.unlockedEarly(), 0);
    EXPECT_TRUE(form->FConnected);
    EXPECT_TRUE(form->ActionRead->isEnabled());
}

}  // namespace
