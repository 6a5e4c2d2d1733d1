// The state page against emulated units: what one poll shows, periodic polling and its turns
// with other device operations, losing the unit while polling, and the state report.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "services/LedImage.h"
#include "support/AppFolders.h"
#include "support/ModalWatcher.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::PumpUntil;

namespace {

// Drives the main window's state page against emulated units and checks several things: what one
// poll shows, how periodic polling follows the page, its box and its period, that polls and other
// device operations do not cut into each other, and what the clipboard and file reports contain.
// Each test plugs a unit in through the rig, builds the form and connects. It then waits with
// PumpUntil and WaitSettled, which keep the event loop running, and reads the emulator's record of
// received commands. kPoll is the exact command sequence of one poll, in order, and is compared
// whole against that record.
const std::vector<std::string> kPoll = {"nop", "gnss", "io",   "adc",  "stat",
                                        "mdm", "sim",  "time", "tcnt", "pget c=TRACKER_LOG_MODE"};

class StatePageTest : public ::testing::Test {
protected:
    // Plugs in a unit with hardware errors 0 and 24 and log mode 3, and connects to it.
    kvxemu::Emulator& ConnectUnit(kvxemu::UnitMode mode = kvxemu::UnitMode::Firm) {
        // Bits 0 and 24 of hwErr give 2^24 + 1 = 16777217, the string below.
        kvxemu::UnitModel unit;
        unit.mode = mode;
        unit.config.live["TRACKER_LOG_MODE"].value = "3";
        unit.live.hwErr = "16777217";
        // Plug returns a reference that the tests keep for the whole test while the rig holds the
        // emulator.
        kvxemu::Emulator& emu = rig.Plug(0, {}, unit);
        form = rig.MakeForm();
        form->ActionConnectExecute();
        // EXPECT rather than ASSERT, because gtest's ASSERT macros return void and cannot be used
        // in a function that returns a reference.
        EXPECT_TRUE(kvxtest::WaitIdentified(*form));
        // Drops the identification traffic, so each test's record starts with its own commands.
        emu.ClearReceived();
        return emu;
    }

    // The first state request comes 1200 ms after connecting and polls when the state page is
    // shown by then. Waits until its moment has passed, so that showing the page afterwards
    // polls exactly once.
    bool FirstRequestPassed() {
        // A period of 0 means the first-state timer is no longer armed, so its moment has passed.
        // WaitSettled then lets whatever that moment started finish.
        return PumpUntil(
                   [&] { return form->WindowTimerPeriod(TMainForm::kTimerFirstState) == 0; }) &&
               kvxtest::WaitSettled(*form);
    }
    void ShowPage(QWidget* page) { form->PageControl1->setCurrentWidget(page); }
    // FStateAvailable turns true once a poll's results are on the page.
    bool WaitShown() {
        return PumpUntil([&] { return form->FState.FStateAvailable; });
    }
    static std::size_t Count(const kvxemu::Emulator& emu, const std::string& command) {
        // Counts whole commands that match exactly, so the log-mode request only counts with its
        // full "pget c=..." text.
        const auto received = emu.ReceivedCommands();
        return static_cast<std::size_t>(std::count(received.begin(), received.end(), command));
    }
    // A poll under way holds the command lock to its end.
    bool PollEnded() {
        // try_lock succeeds only while nobody holds the lock. It is released at once so the form
        // can take it again.
        return PumpUntil([&] {
            if (!form->FCommLock.try_lock())
                return false;
            form->FCommLock.unlock();
            return true;
        });
    }
    // Keeps the window running while the unit receives them.
    static bool WaitCommands(const kvxemu::Emulator& emu, std::size_t count) {
        // The five-second limit bounds every wait, so a missing command fails the test instead of
        // hanging it.
        return PumpUntil([&] { return emu.ReceivedCommands().size() >= count; }, 5s);
    }
    QString Text(const char* name) const {
        // A missing control yields "<no control>", so a renamed field fails the comparison
        // readably instead of dereferencing null.
        auto* edit = form->findChild<QLineEdit*>(QLatin1String(name));
        return edit != nullptr ? edit->text() : QStringLiteral("<no control>");
    }

    // Members are destroyed in reverse order, so the form goes first, then the rig with its units,
    // then the folders.
    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    std::unique_ptr<TMainForm> form;
};

TEST_F(StatePageTest, ShowingThePageShowsOnePoll) {
    kvxemu::Emulator& emu = ConnectUnit();
    // Passing the first request's moment first means showing the page below is the only thing that
    // polls.
    ASSERT_TRUE(FirstRequestPassed());
    // Nothing has been shown yet, so the report cannot be copied.
    EXPECT_FALSE(form->FState.btnCopyStateToClipboard->isEnabled());
    ShowPage(form->tsState);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    // Exactly one poll: showing the page polls once and, with the box unticked, does not repeat.
    EXPECT_EQ(emu.ReceivedCommands(), kPoll);
    EXPECT_FALSE(form->FState.FStateRequest);

    // Control names paired with the text each must show for the emulator's default unit.
    const std::pair<const char*, const char*> shown[] = {
        {"edtGnssState", "Включен"},
        {"edtGnssStateDate", "12/12/26"},
        {"edtGnssStateTime", "17:25:03"},
        {"edtGnssStateStatus", "A"},
        {"edtGnssStateLatitude", "55.755831"},
        {"edtGnssStateLongitude", "37.617673"},
        {"edtGnssStateSpeed", "0.0"},
        {"edtGnssStateDirection", "127.4"},
        {"edtGnssStateAltitude", "152.3"},
        {"edtGnssStateSatellites", "11"},
        {"edtlblGnssStateHDOP", "0.8"},
        {"edtStateExtPower", "12.61V"},
        {"edtStateIntPower", "4.05V"},
        {"edtStateVin1", "0.02V"},
        {"edtStateTemp", "31.5°C"},
        {"edtModemState", "VOICE"},
        {"edtModemCPSI",
         "LTE,Online,250-01,0x1F2A,27456001,301,EUTRAN-BAND3,1300,5,5,-85,-1020,-760,15"},
        {"edtModemRSSI", "23"},
        {"edtModemCREG", "1"},
        {"edtModemCGREG", "1"},
        {"edtModemCEREG", "1"},
        {"edtActiveSIM", "1"},
        {"edtActiveProfile", "0"},
        {"edtRtcTime", "12.12.2026 17:25:03"},
        {"edtRunTime", "1'02:03:04.006"},
        {"edtSim1ICCID", "8970199170123456789"},
        {"edtSim1IMSI", "250991234567890"},
        {"edtSim1SPN", "MegaFon"},
        {"edtSim2ICCID", ""},
    };
    for (auto [name, text] : shown)
        EXPECT_EQ(Text(name), QString::fromUtf8(text)) << name;

    const kvx::StatePart& s = form->FState;
    EXPECT_EQ(s.imgGnssState->look(), (kvx::TLedLook{33, false, "данные достоверны"}));
    EXPECT_EQ(s.imgStateDIN->look(), (kvx::TLedLook{33, false, {}}));
    EXPECT_EQ(s.imgStateSOS->look(), (kvx::TLedLook{31, false, {}}));
    EXPECT_EQ(s.imgSim1Status->look(), (kvx::TLedLook{33, false, {}}));
    // The unit has no second SIM, so its LED keeps the empty look.
    EXPECT_EQ(s.imgSim2Status->look(), kvx::TLedLook{});

    // Errors 0 and 24 stand one under the other at the top of the group.
    const int top = s.lblHWErr[0]->y();
    EXPECT_FALSE(s.lblHWErr[0]->isHidden());
    EXPECT_FALSE(s.lblHWErr[24]->isHidden());
    // The second visible label sits right under the first, with a 2-pixel gap.
    EXPECT_EQ(s.lblHWErr[24]->y(), top + s.lblHWErr[0]->height() + 2);
    EXPECT_EQ(std::count_if(s.lblHWErr.begin(), s.lblHWErr.end(),
                            [](QLabel* l) { return !l->isHidden(); }),
              2);

    // The log mode read by "pget" is 3, and both the page label and the main window label name it.
    EXPECT_EQ(form->FLogMode, 3);
    EXPECT_EQ(s.lblStatLogMode->text(), "Log mode: GNSS");
    EXPECT_EQ(form->lblLogMode->text(), "Log mode: GNSS");
    EXPECT_FALSE(form->lblLogMode->isHidden());
    EXPECT_TRUE(s.btnCopyStateToClipboard->isEnabled());
    EXPECT_TRUE(s.btnSaveStateToFile->isEnabled());

    // Only bit 24 now: its name moves up to where the first error stands.
    emu.WithUnit([](kvxemu::UnitModel& unit) {
        unit.live.hwErr = "16777216";
        // Log mode 0 has no name, so the labels below turn empty and hidden.
        unit.config.live["TRACKER_LOG_MODE"].value = "0";
    });
    emu.ClearReceived();
    // A manual request runs one full poll, so the test waits for all of kPoll's commands.
    form->btnStateRequestClick();
    ASSERT_TRUE(WaitCommands(emu, kPoll.size()));
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    EXPECT_TRUE(s.lblHWErr[0]->isHidden());
    EXPECT_EQ(s.lblHWErr[24]->y(), top);
    EXPECT_EQ(s.lblStatLogMode->text(), "");
    EXPECT_TRUE(form->lblLogMode->isHidden());

    // Disconnecting gives the page its empty look.
    form->ActionDisconnectExecute();
    // Checked right after the call without pumping, so disconnecting clears the page
    // synchronously.
    EXPECT_EQ(Text("edtGnssState"), "");
    EXPECT_EQ(s.imgStateDIN->look(), kvx::TLedLook{});
    EXPECT_TRUE(s.lblHWErr[24]->isHidden());
    EXPECT_FALSE(s.FStateAvailable);
    EXPECT_FALSE(s.btnSaveStateToFile->isEnabled());
}

TEST_F(StatePageTest, FailedNopLeavesThePageAsItWas) {
    kvxemu::Emulator& emu = ConnectUnit();
    ASSERT_TRUE(FirstRequestPassed());
    ShowPage(form->tsState);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    // A new temperature that a poll which went on would show, so the old value below proves no
    // data was taken.
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.live.adc.temp = "40C"; });
    // Only "nop" goes unanswered. A failed "nop" must stop the poll before any other command is
    // sent.
    emu.AddFault(Fault::NoAnswer().ForWord("nop"));
    emu.ClearReceived();
    form->btnStateRequestClick();
    ASSERT_TRUE(WaitCommands(emu, 1));
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    EXPECT_EQ(emu.ReceivedCommands(), std::vector<std::string>{"nop"});
    EXPECT_EQ(Text("edtStateTemp"), "31.5°C");
    // A failed poll does not drop the connection.
    EXPECT_TRUE(form->FConnected);
}

TEST_F(StatePageTest, PeriodicPollingFollowsThePageAndItsBox) {
    kvxemu::Emulator& emu = ConnectUnit();
    // With the box ticked, showing the page starts the periodic worker instead of a single
    // request.
    form->chkStateRequest->setChecked(true);
    ShowPage(form->tsState);
    EXPECT_TRUE(form->FState.FStateRequest);
    EXPECT_FALSE(form->FUILocked);  // periodic polling leaves the interface alone
    // A second "gnss" proves the worker polls again on its own after the first poll.
    ASSERT_TRUE(PumpUntil([&] { return Count(emu, "gnss") >= 2; }, 5s));

    ShowPage(form->tsLog);
    EXPECT_FALSE(form->FState.FStateRequest);
    // A poll under way when the page was left may still send commands, so the count is taken only
    // after the lock is free.
    ASSERT_TRUE(PollEnded());
    const std::size_t polls = Count(emu, "gnss");
    // Longer than the 1200 ms first-request delay: no command may arrive while the page is hidden.
    QTest::qWait(1300);
    EXPECT_EQ(Count(emu, "gnss"), polls);

    // Shown again with the box cleared: one request, no polling.
    form->chkStateRequest->setChecked(false);
    ShowPage(form->tsState);
    EXPECT_FALSE(form->FState.FStateRequest);
    // Exactly one more poll, and no further one while the test waits to settle.
    ASSERT_TRUE(PumpUntil([&] { return Count(emu, "gnss") == polls + 1; }, 5s));
    ASSERT_TRUE(kvxtest::WaitSettled(*form));

    // Ticked with 0 seconds: the worker ends without polling, the box stays ticked.
    form->FState.edtStateRequestTime->setValue(0);
    QTest::mouseClick(form->chkStateRequest, Qt::LeftButton);
    EXPECT_TRUE(form->chkStateRequest->isChecked());
    EXPECT_TRUE(PumpUntil([&] { return !form->FState.FStateRequest; }, 2s));
    // A short extra wait so that a late poll would still show in the count.
    QTest::qWait(200);
    EXPECT_EQ(Count(emu, "gnss"), polls + 1);

    // The box cleared stops polling at once.
    form->FState.edtStateRequestTime->setValue(1);
    // A period of 1 second; the box was ticked, so the first click clears it and the second ticks
    // it again and starts polling.
    QTest::mouseClick(form->chkStateRequest, Qt::LeftButton);
    QTest::mouseClick(form->chkStateRequest, Qt::LeftButton);
    EXPECT_TRUE(form->chkStateRequest->isChecked());
    EXPECT_TRUE(form->FState.FStateRequest);
    // The flag drops within the click handler itself, without pumping the event loop.
    QTest::mouseClick(form->chkStateRequest, Qt::LeftButton);
    EXPECT_FALSE(form->FState.FStateRequest);
}

TEST_F(StatePageTest, StopAndStartKeepOnePollingWorker) {
    kvxemu::Emulator& emu = ConnectUnit();
    form->chkStateRequest->setChecked(true);
    // Sets the page-shown flag directly, so StartStateRequest polls without switching pages.
    form->FStateTabActive = true;
    // A period of 200 ms, as the comment below counts it.
    form->StartStateRequest(200);
    ASSERT_TRUE(WaitCommands(emu, kPoll.size()));
    // A stop and a start before the first worker looked at its flag.
    for (int i = 0; i < 5; ++i) {
        form->StopStateRequest();
        form->StartStateRequest(200);
    }
    // Lets the last start settle, then drops everything sent so far, so only the steady rate is
    // counted.
    QTest::qWait(50);
    emu.ClearReceived();
    QTest::qWait(1100);
    // One worker polls every 200 ms and a bit: five or six polls, never twice that. A loaded
    // machine may poll less often, never more.
    const std::size_t polls = Count(emu, "gnss");
    EXPECT_GE(polls, 1u);
    EXPECT_LE(polls, 6u);
    form->StopStateRequest();
}

// Every exchange of a poll and of another device operation, in the emulator's record: neither
// cuts into the other.
TEST_F(StatePageTest, PollsAndOtherOperationsTakeTurns) {
    kvxemu::Emulator& emu = ConnectUnit();
    // The 300 ms delay on "adc" keeps the poll holding the lock while the operation starts.
    emu.AddFault(Fault::Delay(300ms).ForWord("adc"));
    form->chkStateRequest->setChecked(true);
    // A 60-second period, so only this first poll runs during the test.
    form->StartStateRequest(60000);
    // "nop", "gnss" and "io" have arrived, and "adc" is still held back, so the poll holds the
    // lock.
    ASSERT_TRUE(WaitCommands(emu, 3));  // the poll is under way

    // A device operation that needs firmware and sends "sn" three times, each with a 1000 ms
    // timeout.
    const auto operation = [this] {
        return form->StartDeviceOperation({.needsFirmware = true, .run = [this] {
                                               QStringList lines;
                                               for (int i = 0; i < 3; ++i)
                                                   form->SendCmd("sn", 1000, lines);
                                           }});
    };
    ASSERT_TRUE(operation());
    ASSERT_TRUE(WaitCommands(emu, kPoll.size() + 3));
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    std::vector<std::string> expected = kPoll;
    expected.insert(expected.end(), 3, "sn");
    // All ten poll commands come first and then the three "sn", never mixed together.
    EXPECT_EQ(emu.ReceivedCommands(), expected);

    // The other way round: the operation holds the lock when the poll is due.
    emu.ClearReceived();
    // Each of the three "sn" answers is delayed by 200 ms, so the operation keeps the lock for
    // about 600 ms.
    emu.AddFault(Fault::Delay(200ms).ForWord("sn").Times(3));
    ASSERT_TRUE(operation());
    ASSERT_TRUE(WaitCommands(emu, 1));
    // Wakes the worker for a poll at once instead of after the 60-second period, while the
    // operation still holds the lock.
    form->FStateReqEvent.Set();
    ASSERT_TRUE(WaitCommands(emu, kPoll.size() + 3));
    // Three copies of "sn", followed by the whole poll.
    expected = {3, "sn"};
    expected.insert(expected.end(), kPoll.begin(), kPoll.end());
    EXPECT_EQ(emu.ReceivedCommands(), expected);
    form->StopStateRequest();
}

TEST_F(StatePageTest, UnpluggingWhilePollingStopsPolling) {
    kvxemu::Emulator& emu = ConnectUnit();
    // "gnss" answers after 300 ms, so the unit vanishes while the poll waits for it.
    emu.AddFault(Fault::Delay(300ms).ForWord("gnss"));
    form->chkStateRequest->setChecked(true);
    ShowPage(form->tsState);
    ASSERT_TRUE(WaitCommands(emu, 2));
    // The unit disappears during the poll, and the form must notice the lost connection and stop
    // polling.
    emu.Vanish();
    EXPECT_TRUE(PumpUntil([&] { return !form->FConnected && !form->FState.FStateRequest; }, 5s));
    // The page keeps polling off and shows its empty look; nothing reaches the unit's old ports.
    QTest::qWait(1200);
    EXPECT_FALSE(form->FState.FStateRequest);
    EXPECT_EQ(Text("edtGnssState"), "");
    // Only polling stops; the user's choice in the box is kept.
    EXPECT_TRUE(form->chkStateRequest->isChecked());
}

TEST_F(StatePageTest, TheBootLoaderIsNeverPolled) {
    // Connects a unit in boot-loader mode.
    kvxemu::Emulator& emu = ConnectUnit(kvxemu::UnitMode::Boot);
    // Both controls are disabled, yet the test calls every entry point directly, so the check must
    // be inside each handler.
    EXPECT_FALSE(form->btnStateRequest->isEnabled());
    EXPECT_FALSE(form->chkStateRequest->isEnabled());
    form->chkStateRequest->setChecked(true);
    ShowPage(form->tsState);
    form->chkStateRequestClick();
    form->btnStateRequestClick();
    // Fires the first-state timer's handler by hand.
    form->WMTimer(TMainForm::kTimerFirstState);
    // Polling or a request that started would show at once (the polling flag, the lock).
    EXPECT_FALSE(form->FState.FStateRequest);
    EXPECT_FALSE(form->FUILocked);
    // Runs queued events, so a request that was posted instead of started still reaches the unit
    // before the check below.
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_TRUE(emu.ReceivedCommands().empty());
    EXPECT_TRUE(form->chkStateRequest->isChecked());
}

TEST_F(StatePageTest, TheFirstRequestAfterConnectingPollsOnlyOnTheStatePage) {
    kvxemu::UnitModel unit;
    unit.config.live["TRACKER_LOG_MODE"].value = "0";
    kvxemu::Emulator& emu = rig.Plug(0, {}, unit);
    form = rig.MakeForm();
    // The state page is shown before connecting, so the first request after identification finds
    // it shown.
    ShowPage(form->tsState);
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    // Identification polled once at its end, the first request once more.
    ASSERT_TRUE(PumpUntil([&] { return Count(emu, "gnss") == 2; }, 5s));
    EXPECT_TRUE(form->FState.FStateAvailable);

    // Second round: the log page is shown instead, so neither identification nor the first request
    // may poll.
    form->ActionDisconnectExecute();
    ShowPage(form->tsLog);
    emu.ClearReceived();
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    // Longer than the 1200 ms first-request delay.
    QTest::qWait(1500);
    EXPECT_EQ(Count(emu, "gnss"), 0u);
}

// The whole report for the default unit, with CRLF line ends and a blank line after each section.
// The last section lists the names of error bits 0 and 24 set in ConnectUnit.
const char* const kExpectedReport =
    "--- GPS/GLONASS ---\r\n"
    "  State: Включен\r\n"
    "  Date: 12/12/26\r\n"
    "  Time: 17:25:03\r\n"
    "  Status: A\r\n"
    "  Latitude: 55.755831\r\n"
    "  Longitude: 37.617673\r\n"
    "  Speed: 0.0\r\n"
    "  Direction: 127.4\r\n"
    "  Altitude: 152.3\r\n"
    "  Satellites: 11\r\n"
    "  HDOP: 0.8\r\n"
    "\r\n"
    "--- Internal State ---\r\n"
    "  ExtPower: 12.61V\r\n"
    "  IntPower: 4.05V\r\n"
    "  Vin1: 0.02V\r\n"
    "  Temp: 31.5°C\r\n"
    "  State: VOICE\r\n"
    "\r\n"
    "--- RTC ---\r\n"
    "  RTC: 12.12.2026 17:25:03\r\n"
    "\r\n"
    "--- IO ---\r\n"
    "  SOS: 0\r\n"
    "  DOF: 0\r\n"
    "  DIN: 1\r\n"
    "  IGN: 1\r\n"
    "\r\n"
    "--- Modem ---\r\n"
    "  CPSI: LTE,Online,250-01,0x1F2A,27456001,301,EUTRAN-BAND3,1300,5,5,-85,-1020,-760,15\r\n"
    "  RSSI: 23\r\n"
    "  CREG: 1\r\n"
    "  CGREG: 1\r\n"
    "  CEREG: 1\r\n"
    "  ASIM: 1\r\n"
    "  APROF: 0\r\n"
    "\r\n"
    "--- SIM 1 ---\r\n"
    "  ICCID: 8970199170123456789\r\n"
    "  IMSI: 250991234567890\r\n"
    "  SPN: MegaFon\r\n"
    "\r\n"
    "--- SIM 2 ---\r\n"
    "  ICCID: \r\n"
    "  IMSI: \r\n"
    "  SPN: \r\n"
    "\r\n"
    "--- Errors ---\r\n"
    "  HW_ERR_SW_CHECK\r\n"
    "  HW_ERR_UIM_NO_INS\r\n"
    "\r\n";

TEST_F(StatePageTest, ReportToTheClipboardAndToAFile) {
    ConnectUnit();
    QApplication::clipboard()->setText(QStringLiteral("before"));
    // The same handler serves both buttons: 0 copies to the clipboard, and 1, as the next test
    // calls it, saves to a file. With no state shown, it leaves the clipboard as it was.
    form->btnCopyStateToClipboardClick(0);  // nothing shown yet: nothing happens
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    ShowPage(form->tsState);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    QTest::mouseClick(form->FState.btnCopyStateToClipboard, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromUtf8(kExpectedReport));

    kvxtest::TempDir dir;
    QString proposed;
    // The responder stands in for the modal save dialog. It records the name the form proposes,
    // checks the filter, and sends the file into the temporary folder.
    form->SaveDialog1.Responder = [&](kvx::TFileDialog& dialog) {
        proposed = dialog.FileName;
        EXPECT_EQ(dialog.Filter, "Лог файлы (*.txt)|*.txt");
        EXPECT_EQ(dialog.DefaultExt, "txt");
        dialog.FileName = dir.file("state.txt");
        return true;
    };
    // Removes any leftover file, so the contents read below come only from this save.
    QFile::remove(dir.file("state.txt"));
    QTest::mouseClick(form->FState.btnSaveStateToFile, Qt::LeftButton);
    // The proposed name starts with the serial number and ends with "_StateLog.txt"; only its two
    // ends are checked.
    EXPECT_TRUE(proposed.startsWith("KVX7_SN" + form->FSerialNumber + "_"))
        << proposed.toStdString();
    EXPECT_TRUE(proposed.endsWith("_StateLog.txt"));
    QFile file(dir.file("state.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray expected(kExpectedReport);
    // The file holds the same text as the clipboard, except that the Cyrillic word and the degree
    // sign are written as the single bytes given here instead of UTF-8.
    expected.replace("Включен", "\xC2\xEA\xEB\xFE\xF7\xE5\xED");
    expected.replace("\xC2\xB0", "\xB0");
    EXPECT_EQ(file.readAll(), expected);
}

TEST_F(StatePageTest, AReportThatCannotBeWrittenSaysSoAndLeavesNoFile) {
    ConnectUnit();
    ShowPage(form->tsState);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));

    kvxtest::TempDir dir;
    const bool root = geteuid() == 0;
    // Root writes into any folder, so a missing one stands in for a read-only one there.
    const QString folder = dir.file(root ? "missing/sub" : "readonly");
    // Without root, the folder exists but is read-only for its owner, so creating the file fails.
    if (!root) {
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    }
    form->SaveDialog1.Responder = [&](kvx::TFileDialog& dialog) {
        dialog.FileName = folder + "/state.txt";
        return true;
    };
    QString message;
    // Answers the error box as soon as it opens, keeping its text so the path it names can be
    // checked.
    kvxtest::ModalWatcher<QMessageBox> watcher([&](QMessageBox& box) {
        message = box.text();
        box.accept();
    });
    form->btnCopyStateToClipboardClick(1);
    EXPECT_TRUE(watcher.seen());
    EXPECT_TRUE(message.contains(folder + "/state.txt")) << message.toStdString();
    if (!root) {
        // The failed save leaves nothing behind, not even a partial or hidden file.
        EXPECT_TRUE(QDir(folder)
                        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)
                        .isEmpty());
    }
    // Gives back write permission so the temporary folder can be deleted. For root the folder does
    // not exist and the call simply fails.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(StatePageTest, Screenshots) {
    // Restores the application style when the test ends, since the second screenshot switches it.
    kvxtest::StyleRestore restore;
    kvxemu::UnitModel unit;
    unit.config.live["TRACKER_LOG_MODE"].value = "2";
    // Three error bits at once: 6, 14 and 24.
    unit.live.hwErr = std::to_string((1u << 6) | (1u << 14) | (1u << 24));
    unit.live.inputs.sos = "1";
    // A second SIM is present, so its slot shows data in the screenshot.
    unit.live.sim2 = {true, "8970101234567890123", "250017654321098", "MTS"};
    rig.Plug(0, {}, unit);
    form = rig.MakeForm();
    form->show();
    // Screenshots need a window that is really exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    ShowPage(form->tsState);
    ASSERT_TRUE(WaitShown());
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("state-page")).isEmpty());
    ASSERT_TRUE(kvx::ApplyStyle(QStringLiteral("Carbon")));
    QTest::qWait(100);  // the new palette reaches the widgets through posted events
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("state-page-dark")).isEmpty());
}

}  // namespace

namespace {

TEST_F(StatePageTest, IdentityCopyButtonsCopyTheWholeField) {
    ConnectUnit();
    // Each identity field goes with its copy button.
    for (auto [button, edit] : {std::pair{form->btnIMEICopy, form->edtIMEI},
                                std::pair{form->btnICCIDCopy, form->edtICCID},
                                std::pair{form->btnIMSICopy, form->edtIMSI}}) {
        ASSERT_FALSE(edit->text().isEmpty());
        // Sets a cursor position without any selection, so the copied text cannot come from an
        // existing selection.
        edit->setCursorPosition(2);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(QApplication::clipboard()->text(), edit->text());
        // After copying, the whole field is selected.
        EXPECT_EQ(edit->selectedText(), edit->text());  // the text stays selected
    }
}

}  // namespace

namespace {

// The window goes while a poll waits for the unit: the poll ends without touching it.
TEST_F(StatePageTest, ClosingTheWindowMidPollEndsCleanly) {
    kvxemu::Emulator& emu = ConnectUnit();
    // Nothing but the poll may reach the unit: the identification is over, its worker too.
    ASSERT_TRUE(PumpUntil([&] {
        return form->FConnected && !form->FConnecting && !form->FIdentifying && !form->FUILocked;
    }));
    emu.ClearReceived();
    // Never answered: the poll waits for it however long the window takes to close.
    emu.AddFault(Fault::NoAnswer().ForWord("gnss"));
    form->chkStateRequest->setChecked(true);
    ShowPage(form->tsState);
    // "nop" and "gnss" have arrived, so the poll is waiting for the answer that never comes.
    ASSERT_TRUE(WaitCommands(emu, 2));
    form->close();
    const auto start = std::chrono::steady_clock::now();
    // Destroying the form has to stop the blocked poll, and the check below limits this to under 3
    // seconds.
    form.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    QTest::qWait(400);
    // After the form is gone, nothing beyond the poll's first two commands reaches the unit.
    EXPECT_LE(emu.ReceivedCommands().size(), 2u);
}

}  // namespace
