// Device controls look as they act: while the interface is locked none of them is enabled,
// whatever the window learns meanwhile (its unit lost and found again, in its boot loader or
// not), and at the unlock they follow the enable rule again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/EnableRule.h"
#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/ConnectedWindowTest.h"
#include "support/FirmwareFileMaker.h"
#include "support/ModalWatcher.h"
#include "support/OpenFirmware.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"
#include "support/WindowClicks.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::PumpUntil;

namespace {

// A device control as a person sees it: an action (its menu item), a button showing it, or a
// button of a page.
struct Control {
    std::string name;
    std::function<bool()> enabled;
};

// Every device control of the window with the part of the enable rule that governs it.
struct RuledControl {
    Control control;
    bool kvx::TEnableState::*rule;
};

std::vector<RuledControl> DeviceControls(const TMainForm& w) {
    using S = kvx::TEnableState;
    std::vector<RuledControl> controls;
    const auto action = [&](QAction* a, bool S::*rule) {
        controls.push_back({{a->objectName().toStdString(), [a] { return a->isEnabled(); }}, rule});
        // The tool bar's and the pages' buttons that show it.
        for (QObject* shown : a->associatedObjects()) {
            auto* widget = qobject_cast<QAbstractButton*>(shown);
            if (widget == nullptr)
                continue;
            const std::string name =
                a->objectName().toStdString() + " on " +
                (widget->objectName().isEmpty() ? std::string(widget->metaObject()->className())
                                                : widget->objectName().toStdString());
            controls.push_back({{name, [widget] { return widget->isEnabled(); }}, rule});
        }
    };
    action(w.ActionRestart, &S::restart);
    action(w.ActionRead, &S::read);
    action(w.ActionWrite, &S::write);
    action(w.ActionFormat, &S::format);
    action(w.ActionReadStatus, &S::readStatus);
    action(w.ActionReadTroubleCodes, &S::readTroubleCodes);
    action(w.ActionClearTroubleCodes, &S::clearTroubleCodes);
    action(w.ActionOpenFirmware, &S::openFirmware);
    action(w.ActionUpdateFirmware, &S::updateFirmware);
    const auto widget = [&](QWidget* c, bool S::*rule) {
        controls.push_back({{c->objectName().toStdString(), [c] { return c->isEnabled(); }}, rule});
    };
    widget(w.cbUpdateMethodOTA, &S::updateMethodOTA);
    widget(w.btnTermSend, &S::termSend);
    widget(w.btnCommonRefresh, &S::commonRefresh);
    widget(w.btnModemInfoRequest, &S::modemInfoRequest);
    widget(w.btnStateRequest, &S::stateRequest);
    widget(w.chkStateRequest, &S::stateRequest);
    return controls;
}

const QSet<QEvent::Type> kLoopEvents = {QEvent::Timer, QEvent::MetaCall, QEvent::Paint,
                                        QEvent::UpdateRequest, QEvent::SockAct};

// Looks at every device control before each event the window's thread handles, and notes
// those found enabled while the interface is locked.
class LockedControlSampler : public QObject {
public:
    explicit LockedControlSampler(const TMainForm& form)
        : form_(form), controls_(DeviceControls(form)) {
        qApp->installEventFilter(this);
    }
    ~LockedControlSampler() override { qApp->removeEventFilter(this); }

    // The controls seen enabled under the lock.
    const std::set<std::string>& enabledWhileLocked() const { return enabled_; }
    int lockedSamples() const { return lockedSamples_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The events the event loop delivers: what the window shows (paints), what a person
        // does, timers and hand-overs from workers. Others are sent from inside the code that
        // changes a control, before it has finished.
        if (!event->spontaneous() && !kLoopEvents.contains(event->type()))
            return false;
        if (!form_.FUILocked)
            return false;
        ++lockedSamples_;
        for (const RuledControl& c : controls_) {
            if (c.control.enabled())
                enabled_.insert(c.control.name);
        }
        return false;
    }

private:
    const TMainForm& form_;
    std::vector<RuledControl> controls_;
    std::set<std::string> enabled_;
    int lockedSamples_ = 0;
};

std::string Join(const std::set<std::string>& names) {
    std::string all;
    for (const std::string& name : names)
        all += name + "; ";
    return all;
}

class LockedControlsTest : public kvxtest::ConnectedWindowTest {
protected:
    // Clicks "Открыть файл" on the common page, as the fitter does.
    void ClickOpenFirmware() {
        kvxtest::OpenPage(*form->PageControl1, form->tsCommon);
        QToolButton* open = form->FFirmware.btnOpenFirmware;
        kvxtest::ClickAt(*open, open->rect().center());
    }
    // The unit was lost and has been found and identified again.
    bool Back() {
        lost = lost || !form->FConnected;
        return lost && form->FConnected && !form->FConnecting && !form->FIdentifying;
    }

    // Unlocked, every device control is as the rule says for the unit's state.
    void ExpectTheRule() {
        const kvx::TEnableState rule =
            kvx::ComputeEnableState({form->FConnected, form->FDevState, form->FThereAreErrorCodes,
                                     form->FFirmware.FFWData.size(), form->FFirmware.FFWBase});
        for (const RuledControl& c : DeviceControls(*form))
            EXPECT_EQ(c.control.enabled(), rule.*c.rule) << c.control.name;
    }

    bool lost = false;
};

TEST_F(LockedControlsTest, NoneEnabledThroughAnUpdateWhoseUnitComesBackInItsBootLoader) {
    kvxtest::OpenFirmware(*form, dir.write("new.fwu", kvxtest::MakeFirmwareFile({})));
    ASSERT_TRUE(form->ActionUpdateFirmware->isEnabled());
    // Away a while on the restart into the boot loader, so that the window has long noticed.
    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.restartAway = 1500ms; });
    form->cbUpdateMethodOTA->setChecked(false);
    LockedControlSampler sampler(*form);
    bool inBootLoader = false;
    QToolButton* update = form->FFirmware.btnUpdateFirmware;
    ASSERT_TRUE(update->isEnabled());
    QTest::mouseClick(update, Qt::LeftButton);
    ASSERT_TRUE(form->FUILocked);
    ASSERT_TRUE(PumpUntil(
        [&] {
            if (Back() && form->FDevState == kvx::TSTATE_BOOT)
                inBootLoader = true;
            return !form->FUILocked && !form->FConnecting;
        },
        60s));
    EXPECT_TRUE(inBootLoader);
    EXPECT_EQ(form->reUpdateLog->document()->lastBlock().text(),
              QStringLiteral("> Обновление прошивки выполнено!"));
    EXPECT_GT(sampler.lockedSamples(), 0);
    EXPECT_TRUE(sampler.enabledWhileLocked().empty()) << Join(sampler.enabledWhileLocked());
    ExpectTheRule();
}

TEST_F(LockedControlsTest, NoneEnabledUnderAReadsFailureBoxWhileItsUnitComesBack) {
    emu->AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_UNIT_ID"}));
    LockedControlSampler sampler(*form);
    bool back = false;
    kvxtest::ModalWatcher<QMessageBox> box([&](QMessageBox& b) {
        // Plugged in again while the fitter reads the message.
        emu->Restart(300ms);
        back = PumpUntil([&] { return Back(); }, 30s);
        b.button(QMessageBox::Ok)->click();
    });
    form->ActionRead->trigger();
    ASSERT_TRUE(form->FUILocked);
    ASSERT_TRUE(
        PumpUntil([&] { return box.seen() && !form->FUILocked && !form->FConnecting; }, 60s));
    EXPECT_TRUE(back);
    EXPECT_GT(sampler.lockedSamples(), 0);
    EXPECT_TRUE(sampler.enabledWhileLocked().empty()) << Join(sampler.enabledWhileLocked());
    ExpectTheRule();
}

// The unit restarts while the fitter picks a firmware file and is still being identified when
// the dialog closes: the connection keeps the interface locked until its identification ends,
// whose unlock enables what the identified unit allows.
TEST_F(LockedControlsTest, AFileDialogClosedDuringIdentificationLeavesTheUnlockToIt) {
    const QString path = dir.write("new.fwu", kvxtest::MakeFirmwareFile({}));
    // The unit answers slowly after its return.
    emu->AddFault(Fault::Delay(1500ms).ForWord("sn"));
    bool identifying = false;
    form->OpenDialog1.Responder = [&](kvx::TFileDialog& d) {
        emu->Restart(300ms);
        identifying = PumpUntil([&] { return Back() || (lost && form->FConnecting); }, 30s) &&
                      form->FConnecting;
        d.FileName = path;
        return true;
    };
    LockedControlSampler sampler(*form);
    ClickOpenFirmware();
    ASSERT_TRUE(identifying);
    EXPECT_TRUE(form->FUILocked) << "unlocked while the unit is being identified";
    ASSERT_TRUE(kvxtest::WaitIdentified(*form, 30s));
    EXPECT_TRUE(sampler.enabledWhileLocked().empty()) << Join(sampler.enabledWhileLocked());
    EXPECT_TRUE(form->ActionRead->isEnabled());
    ExpectTheRule();
}

// The unit restarts while the fitter picks a firmware file, and the dialog closes before the
// unit has said what it is: the file is checked once it has, against that unit, not against the
// identity the identification had only begun to fill in.
TEST_F(LockedControlsTest,
       AFirmwareFileChosenDuringIdentificationIsCheckedAgainstTheUnitIdentified) {
    const QString path = dir.write("new.fwu", kvxtest::MakeFirmwareFile({}));
    // The unit says what it is only slowly after its return.
    emu->AddFault(Fault::Delay(1500ms).ForWord("?"));
    const std::size_t asked = emu->CountReceived("?");
    bool asking = false;
    form->OpenDialog1.Responder = [&](kvx::TFileDialog& d) {
        emu->Restart(300ms);
        asking = PumpUntil([&] { return lost || !form->FConnected; }, 30s) &&
                 PumpUntil([&] { return emu->CountReceived("?") > asked; }, 30s);
        d.FileName = path;
        return true;
    };
    ClickOpenFirmware();
    ASSERT_TRUE(asking);
    ASSERT_TRUE(kvxtest::WaitIdentified(*form, 30s));
    const QString shown = form->reUpdateLog->toPlainText();
    EXPECT_FALSE(form->FFirmware.FFWData.isEmpty()) << shown.toStdString();
    EXPECT_TRUE(shown.contains(path)) << shown.toStdString();
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
}

}  // namespace
