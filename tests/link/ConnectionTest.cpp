// Connecting to emulated units through the window: discovery, the choice among several units,
// identification, loss and automatic reconnection, over real pseudo-terminals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "link/SelectDeviceDialog.h"
#include "support/AppFolders.h"
#include "support/ModalWatcher.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;
using kvxtest::PumpUntil;
using kvxtest::WaitIdentified;
using kvxtest::WaitSettled;

namespace {

class ConnectionTest : public ::testing::Test {
protected:
    QString LogText() const { return form->mmoLog->toPlainText(); }
    bool LogShows(const QString& text, std::chrono::milliseconds timeout = 5s) const {
        return PumpUntil([&] { return LogText().contains(text); }, timeout);
    }
    QString Panel(int index) const { return form->StatusBar1->panelText(index); }

    void ConnectOne() {
        form->ActionConnectExecute();
        ASSERT_TRUE(WaitIdentified(*form));
    }

    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    std::unique_ptr<TMainForm> form;
};

TEST_F(ConnectionTest, OneUnitConnectsWithoutChoiceAndIsIdentified) {
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.WithUnit([](kvxemu::UnitModel& unit) {
        unit.identity.rdp = 0;
        unit.identity.blVersion = "1.0.5";
        unit.identity.fwVersion = "1.2.345";
        unit.identity.fwImage = kvxemu::ImageState::Unsecure;
    });
    form = rig.MakeForm();
    ConnectOne();

    EXPECT_TRUE(LogText().contains(QStringLiteral("Подключение к: ttyACM0")));
    EXPECT_EQ(
        emu.ReceivedCommands(),
        (std::vector<std::string>{"?", "state", "sn", "version", "mcuid", "sfrd a=536576 l=16",
                                  "pget c=IMEI", "pget c=ICCID", "pget c=IMSI", "pget c=log"}));
    EXPECT_EQ(form->edtHWName->text(), "KVX7");
    EXPECT_EQ(form->edtHWVersion->text(), "1.02");
    EXPECT_EQ(form->edtHWID->text(), "7");
    EXPECT_EQ(form->edtSerialNo->text(), "0000123456");
    EXPECT_EQ(form->edtBLVersion->text(), "1.00.00005");
    EXPECT_EQ(form->edtFWVersion->text(), "1.02.00345");
    EXPECT_EQ(form->edtIMEI->text(), "356938035643809");
    EXPECT_EQ(form->edtICCID->text(), "8970199170123456789");
    EXPECT_EQ(form->edtIMSI->text(), "250991234567890");
    EXPECT_EQ(form->FUID[0], 0x01);
    EXPECT_EQ(form->FUID[11], 0x67);
    EXPECT_FALSE(form->FThereAreErrorCodes);
    EXPECT_EQ(form->FDevState, kvx::TSTATE_FIRM);
    EXPECT_EQ(form->FFWCurrenVersion, (1u << 24) + (2u << 16) + 345u);

    EXPECT_EQ(Panel(0), "1");
    EXPECT_EQ(Panel(1), "ttyACM0");
    EXPECT_EQ(Panel(2), "ttyACM1");
    EXPECT_EQ(Panel(3), "FIRM");
    EXPECT_FALSE(form->imgRP->isHidden());
    EXPECT_EQ(form->imgRP->toolTip(), "RDP: 0");
    EXPECT_EQ(form->imgBL->toolTip(), "Проверен!");
    EXPECT_EQ(form->imgFW->toolTip(), "Не защищён!");
    EXPECT_TRUE(form->ActionDisconnect->isVisible());
    EXPECT_FALSE(form->ActionConnect->isVisible());
    EXPECT_EQ(form->FSerialNumber, "0000123456");

    // The log port is open: the unit's log stream reaches the view.
    emu.WriteLog("boot complete");
    EXPECT_TRUE(LogShows(QStringLiteral("boot complete")));

    form->ActionDisconnectExecute();
    EXPECT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->ComPort1->isOpen());
    EXPECT_FALSE(form->ComPort2->isOpen());
    EXPECT_EQ(Panel(0), "0");
    EXPECT_EQ(Panel(3), "");
    EXPECT_EQ(form->edtHWName->text(), "");
    EXPECT_TRUE(form->imgRP->isHidden());
    EXPECT_TRUE(form->ActionConnect->isVisible());
    // The serial number outlives the connection: the next unit is compared with it.
    EXPECT_EQ(form->FSerialNumber, "0000123456");
}

TEST_F(ConnectionTest, NoUnitShowsAnErrorAndStaysDisconnected) {
    form = rig.MakeForm();
    kvxtest::ModalWatcher<QMessageBox> watcher1([](QMessageBox& box) { box.accept(); });
    form->ActionConnectExecute();
    EXPECT_TRUE(watcher1.seen());
    EXPECT_TRUE(LogShows(QStringLiteral("Устройство не обнаружено!")));
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->FUILocked);
}

TEST_F(ConnectionTest, SeveralUnitsAreOfferedInPortOrderAndCancelLeavesTheWindowAlone) {
    // Plugged in an order other than their port numbers.
    rig.Plug(4);
    rig.Plug(0);
    kvxemu::Emulator& middle = rig.Plug(2);
    form = rig.MakeForm();

    QStringList lines;
    kvxtest::ModalWatcher<TSelectDeviceDlg> watcher2([&](TSelectDeviceDlg& dialog) {
        for (int row = 0; row < dialog.ListBox1->count(); ++row)
            lines << dialog.ListBox1->item(row)->text();
        dialog.CancelButton->click();
    });
    form->ActionConnectExecute();
    EXPECT_TRUE(watcher2.seen());
    EXPECT_EQ(lines, (QStringList{"ttyACM0:   KVX7 (ttyACM0)", "ttyACM2:   KVX7 (ttyACM2)",
                                  "ttyACM4:   KVX7 (ttyACM4)"}));
    EXPECT_TRUE(LogText().contains(QStringLiteral("Найдено устройств: 3")));
    EXPECT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->ComPort1->isOpen());

    kvxtest::ModalWatcher<TSelectDeviceDlg> watcher3([](TSelectDeviceDlg& dialog) {
        dialog.ListBox1->setCurrentRow(1);
        EXPECT_EQ(dialog.Label1->text(), "1");
        dialog.OKButton->click();
    });
    form->ActionConnectExecute();
    ASSERT_TRUE(WaitIdentified(*form));
    EXPECT_EQ(Panel(1), "ttyACM2");
    EXPECT_EQ(middle.ReceivedCommands().front(), "?");
}

TEST_F(ConnectionTest, LogPortHeldByAnotherProgramLeavesTheCommandPortWorking) {
    kvxemu::Emulator& emu = rig.Plug(0);
    QSerialPort other;
    other.setPortName(QString::fromStdString(emu.LogPortPath()));
    ASSERT_TRUE(other.open(QIODevice::ReadWrite));
    form = rig.MakeForm();
    ConnectOne();
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_FALSE(form->ComPort2->isOpen());
    EXPECT_EQ(Panel(2), "");
    // A log port that will not open is expected; it is not an error of the connection, but
    // the log says why the unit's own log stays empty.
    EXPECT_EQ(Panel(4), "");
    EXPECT_TRUE(LogText().contains(QStringLiteral("Журнал устройства не показывается: ttyACM1 (")))
        << LogText().toStdString();
    // The line reaches the program that holds the port, and only it.
    emu.WriteLog("not for the tool");
    QByteArray taken;
    ASSERT_TRUE(PumpUntil([&] {
        taken += other.readAll();
        return taken.contains("not for the tool");
    }));
    EXPECT_FALSE(LogText().contains(QStringLiteral("not for the tool")));
}

// A unit whose identity cannot be read is not kept connected.
struct FailedStep {
    const char* name;
    std::function<void(kvxemu::Emulator&)> setUp;
};

void PrintTo(const FailedStep& step, std::ostream* out) {
    *out << step.name;
}

class IdentificationFailure : public ConnectionTest,
                              public ::testing::WithParamInterface<FailedStep> {};

TEST_P(IdentificationFailure, LogsTheErrorAndDisconnects) {
    kvxemu::Emulator& emu = rig.Plug(0);
    GetParam().setUp(emu);
    form = rig.MakeForm();
    form->ActionConnectExecute();
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->ComPort1->isOpen());
    EXPECT_FALSE(form->ComPort2->isOpen());
    EXPECT_EQ(Panel(0), "0");
    EXPECT_TRUE(LogShows(QStringLiteral("Не удалось идентифицировать устройство!")));
    EXPECT_EQ(Panel(4), QStringLiteral("Не удалось идентифицировать устройство!"));
}

const FailedStep kFailedSteps[] = {
    {"HardwareFails", [](auto& emu) { emu.AddFault(Fault::Fail({"Error"}).ForWord("?")); }},
    {"HardwareWithoutSemicolon",
     [](auto& emu) {
         emu.AddFault(Fault::Respond(Reply::Ok({"KVX7 HWVER: 1.2 HWID: 7"})).ForWord("?"));
     }},
    {"HardwareVersionBad",
     [](auto& emu) { emu.WithUnit([](auto& unit) { unit.identity.hwVersion = "1.256"; }); }},
    {"HardwareWithoutLine",
     [](auto& emu) { emu.AddFault(Fault::Respond(Reply::Ok()).ForWord("?")); }},
    {"StateUnknownMode",
     [](auto& emu) { emu.AddFault(Fault::Respond(Reply::Ok({"MODE: TEST"})).ForWord("state")); }},
    {"StateSilent", [](auto& emu) { emu.AddFault(Fault::NoAnswer().ForWord("state")); }},
    {"SerialNumberFails", [](auto& emu) { emu.AddFault(Fault::Fail({"Error"}).ForWord("sn")); }},
    {"SerialNumberNotANumber",
     [](auto& emu) { emu.AddFault(Fault::Respond(Reply::Ok({"SN: 12a"})).ForWord("sn")); }},
    {"VersionFails", [](auto& emu) { emu.AddFault(Fault::Fail({"Error"}).ForWord("version")); }},
    {"VersionSecondLineBad",
     [](auto& emu) {
         emu.AddFault(Fault::Respond(Reply::Ok({"BL: Version: 1.0.5", "XX: Version: 1.2.3"}))
                          .ForWord("version"));
     }},
    {"TenMegabytesOfRandomBytes",
     [](auto& emu) {
         std::mt19937 random(7);
         std::string flood(10 * 1024 * 1024, '\0');
         for (char& byte : flood)
             byte = static_cast<char>(random());
         emu.AddFault(Fault::RawAnswer(std::move(flood)).ForWord("?"));
     }},
    {"AnswerDrownedInNoise",
     [](auto& emu) {
         emu.AddFault(Fault::RawAnswer(std::string(70000, '\x07') + "\n*\n").ForWord("?"));
     }},
};

INSTANTIATE_TEST_SUITE_P(Steps, IdentificationFailure, ::testing::ValuesIn(kFailedSteps),
                         [](const auto& step) { return std::string(step.param.name); });

TEST_F(ConnectionTest, UnitVanishingMidIdentificationLeavesTheWindowUsable) {
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.AddFault(Fault::VanishMidAnswer().ForWord("sn"));
    form = rig.MakeForm();
    form->ActionConnectExecute();
    ASSERT_TRUE(LogShows(QStringLiteral("Не удалось идентифицировать устройство!")));
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->ComPort1->isOpen());
    // Its return is noticed like any other: the window reconnects by itself.
    emu.Reappear();
    EXPECT_TRUE(
        PumpUntil([&] { return form->FConnected && form->edtHWName->text() == "KVX7"; }, 10s));
    EXPECT_TRUE(WaitIdentified(*form));
}

TEST_F(ConnectionTest, OptionalReadsNeverFailIdentification) {
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.AddFault(Fault::Fail({"Error"}).ForWord("mcuid"));
    emu.AddFault(Fault::NoAnswer().ForWord("sfrd"));
    emu.AddFault(Fault::Respond(Reply::Ok({"Name: IMEI"})).ForParams({"IMEI"}));
    emu.AddFault(Fault::UnknownName({"ICCID"}));
    emu.AddFault(Fault::Respond(Reply::Ok({"Name: log; Value: 300"})).ForParams({"log"}));
    form = rig.MakeForm();
    ConnectOne();
    EXPECT_EQ(form->FUID, (std::array<quint8, 12>{}));
    EXPECT_FALSE(form->FThereAreErrorCodes);
    EXPECT_EQ(form->edtIMEI->text(), "???");
    EXPECT_EQ(form->edtICCID->text(), "");
    EXPECT_EQ(form->edtIMSI->text(), "250991234567890");
    EXPECT_EQ(form->FLogMode, 0);
    EXPECT_EQ(Panel(3), "FIRM");
}

TEST_F(ConnectionTest, StoredTroubleCodeIsNoticed) {
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.flash.StoreTroubleCode(0, {.code = 80}); });
    form = rig.MakeForm();
    ConnectOne();
    EXPECT_TRUE(form->FThereAreErrorCodes);
}

TEST_F(ConnectionTest, BootLoaderIsIdentifiedWithoutModemIdentity) {
    kvxemu::UnitModel unit;
    unit.mode = kvxemu::UnitMode::Boot;
    unit.identity.versionShowsBootLoader = false;
    unit.identity.fwVersion = "1.2.0";
    kvxemu::Emulator& emu = rig.Plug(0, {}, unit);
    form = rig.MakeForm();
    ConnectOne();
    EXPECT_EQ(Panel(3), "BOOT");
    EXPECT_EQ(form->edtIMEI->text(), "");
    EXPECT_EQ(form->edtBLVersion->text(), "");
    EXPECT_TRUE(form->imgBL->isHidden());
    EXPECT_EQ(form->edtFWVersion->text(), "1.02");
    for (const std::string& command : emu.ReceivedCommands())
        EXPECT_FALSE(command.starts_with("pget")) << command;
}

TEST_F(ConnectionTest, RefreshIdentifiesAgainOnTheOpenPorts) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    emu.ClearReceived();
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.identity.serialNumber = 123; });
    form->btnCommonRefresh->click();
    ASSERT_TRUE(WaitIdentified(*form));
    EXPECT_EQ(emu.ReceivedCommands().front(), "?");
    EXPECT_EQ(form->edtSerialNo->text(), "0000000123");
    EXPECT_EQ(Panel(1), "ttyACM0");
}

TEST_F(ConnectionTest, IdentificationTakesTurnsWithASequenceHoldingTheLock) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    // Another sequence (periodic polling, say) holds the command lock and keeps sending.
    std::atomic<bool> stop = false;
    std::atomic<int> answered = 0;
    auto other = std::async(std::launch::async, [&] {
        std::lock_guard comm(form->FCommLock);
        while (!stop) {
            QStringList lines;
            if (form->SendCmd(QStringLiteral("sn"), 2000, lines) == kvx::RECV_OK &&
                lines.size() == 1)
                ++answered;
        }
    });
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.identity.serialNumber = 77; });
    form->btnCommonRefresh->click();
    const bool identified = WaitIdentified(*form);
    stop = true;
    other.get();
    ASSERT_TRUE(identified);
    EXPECT_GT(answered, 0);
    EXPECT_EQ(form->edtSerialNo->text(), "0000000077");
    EXPECT_EQ(form->edtIMEI->text(), "356938035643809");
    EXPECT_EQ(form->edtHWName->text(), "KVX7");
}

TEST_F(ConnectionTest, ClosingTheWindowWhileIdentificationRunsWaitsForIt) {
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.AddFault(Fault::Delay(300ms).ForWord("state"));
    form = rig.MakeForm();
    form->ActionConnectExecute();
    ASSERT_TRUE(PumpUntil([&] { return emu.ReceivedCommands().size() >= 2; }, 5s));
    // The worker waits for an answer that the closing window no longer takes.
    ASSERT_TRUE(form->FIdentifying);
    form.reset();
    // The emulated unit saw the window's end: its worker sent nothing after the wait.
    EXPECT_LE(emu.ReceivedCommands().size(), 2u);
}

TEST_F(ConnectionTest, RestartedUnitIsReconnectedAndIdentified) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    form->FConnectEvent.Reset();
    const std::string oldPath = emu.CommandPortPath();

    emu.Restart(300ms);
    EXPECT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    EXPECT_TRUE(PumpUntil([&] { return !form->ComPort1->isOpen(); }, 5s));
    EXPECT_EQ(form->FLostSerialPort1, 1);
    EXPECT_EQ(form->FLostSerialPort2, 2);

    EXPECT_TRUE(LogShows(QStringLiteral("Связь восстановлена..."), 10s));
    ASSERT_TRUE(WaitIdentified(*form));
    EXPECT_TRUE(form->FConnectEvent.IsSet());
    EXPECT_EQ(form->FLostSerialPort1, 0);
    EXPECT_EQ(form->FReconnectTries, 0);
    EXPECT_EQ(Panel(1), "ttyACM0");
    EXPECT_TRUE(form->ComPort2->isOpen());
    EXPECT_EQ(form->edtHWName->text(), "KVX7");
}

TEST_F(ConnectionTest, LossSeenByThePortAloneStillReconnects) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    // The system's removal notice never comes (or comes after the port's hang-up was noticed).
    emu.SetHooks({});
    emu.Vanish();
    EXPECT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    EXPECT_TRUE(WaitSettled(*form));
    // The port's failure is logged with what happened, and stays in view after disconnecting.
    const QString reason = QStringLiteral("ttyACM0 (Устройство отключено)");
    EXPECT_TRUE(LogText().contains(reason)) << LogText().toStdString();
    EXPECT_EQ(Panel(4), reason);
    EXPECT_EQ(form->FLostSerialPort1, 1);
    EXPECT_FALSE(form->FConnected);

    emu.Reappear();
    rig.source->SetDevicePath(QStringLiteral("ttyACM0"),
                              QString::fromStdString(emu.CommandPortPath()));
    rig.source->SetDevicePath(QStringLiteral("ttyACM1"), QString::fromStdString(emu.LogPortPath()));
    rig.source->Arrive({});
    EXPECT_TRUE(LogShows(QStringLiteral("Связь восстановлена..."), 10s));
    EXPECT_TRUE(WaitIdentified(*form));
}

// Qt calls a read that found nothing a resource error when errno happens to hold one of its
// codes from an earlier call. The port is still there: the unit stays connected.
TEST_F(ConnectionTest, APortErrorOfAPortThatIsStillThereKeepsTheConnection) {
    rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    for (const auto error : {QSerialPort::ResourceError, QSerialPort::ReadError}) {
        emit form->ComPort1->errorOccurred(error);
        emit form->ComPort2->errorOccurred(error);
    }
    // The handlers are queued: they have run once the posted calls are delivered.
    QCoreApplication::sendPostedEvents(form.get(), QEvent::MetaCall);
    EXPECT_TRUE(form->FConnected);
    EXPECT_FALSE(LogText().contains(QStringLiteral("Устройство отключено")))
        << LogText().toStdString();
    EXPECT_TRUE(form->ComPort2->isOpen());
    EXPECT_EQ(form->FLostSerialPort1, 0);
}

// Runs a function ahead of every event an object is sent; the event goes on unless it says no.
class EventHook : public QObject {
public:
    explicit EventHook(std::function<bool(QEvent*)> hook) : hook_(std::move(hook)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override { return hook_(event); }

private:
    std::function<bool(QEvent*)> hook_;
};

// When Qt's read notification of a port finds nothing (another reader of the same device took
// the bytes first) and errno says EAGAIN from an earlier call, Qt reports a resource error and
// stops watching the port until it is read again. The connection must neither end nor go deaf.
TEST_F(ConnectionTest, AReadThatFindsNothingKeepsThePortAnswering) {
    kvxemu::Emulator& emu = rig.Plug(0);
    // Another reader of the command port.
    const int thief = ::open(emu.CommandPortPath().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(thief, 0) << std::strerror(errno);
    std::unique_ptr<int, void (*)(int*)> closeThief(new int(thief), [](int* fd) {
        ::close(*fd);
        delete fd;
    });

    form = rig.MakeForm();
    ConnectOne();
    std::vector<QSerialPort::SerialPortError> errors;
    QObject::connect(form->ComPort1, &QSerialPort::errorOccurred,
                     [&](QSerialPort::SerialPortError error) { errors.push_back(error); });

    // The other reader takes the waiting bytes once, just as Qt's notifier of the port fires
    // (Qt keeps that notifier as a child of the port), so that Qt's read finds nothing.
    QSocketNotifier* qtNotifier = nullptr;
    for (QSocketNotifier* notifier : form->ComPort1->findChildren<QSocketNotifier*>()) {
        if (notifier->type() == QSocketNotifier::Read)
            qtNotifier = notifier;
    }
    ASSERT_NE(qtNotifier, nullptr);
    bool armed = true;
    std::string stolen;
    EventHook steal([&](QEvent* event) {
        if (event->type() == QEvent::SockAct && armed) {
            char buf[256];
            for (ssize_t n; (n = ::read(thief, buf, sizeof buf)) > 0;)
                stolen.append(buf, static_cast<std::size_t>(n));
            armed = false;
            // The port is raw with VMIN 0: Qt's read that finds nothing returns 0 and Qt takes
            // the kind of error from whatever errno an earlier call left, very often EAGAIN of
            // some other non-blocking descriptor. That is left here for certain.
            errno = EAGAIN;
        }
        return false;
    });
    qtNotifier->installEventFilter(&steal);

    emu.InjectCommandBytes("noise\n");
    ASSERT_TRUE(PumpUntil([&] { return !armed; }, 5s));
    EXPECT_EQ(stolen, "noise\n");
    // Qt's own read found nothing: the real path, not an emitted signal.
    ASSERT_TRUE(PumpUntil(
        [&] {
            return std::find(errors.begin(), errors.end(), QSerialPort::ResourceError) !=
                   errors.end();
        },
        5s))
        << errors.size();

    auto answer = std::async(std::launch::async, [&] {
        QStringList lines;
        const kvx::TRecvState state = form->SendCmd(QStringLiteral("sn"), 2000, lines);
        return std::make_pair(state, lines);
    });
    ASSERT_TRUE(PumpUntil([&] { return answer.wait_for(0s) == std::future_status::ready; }, 10s));
    const auto [state, lines] = answer.get();
    EXPECT_EQ(state, kvx::RECV_OK);
    EXPECT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(form->FConnected);
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_FALSE(LogText().contains(QStringLiteral("Устройство отключено")))
        << LogText().toStdString();
}

TEST_F(ConnectionTest, RestartIntoAFailingUnitReportsTheFailedReconnection) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    emu.AddFault(Fault::Fail({"Error"}).ForWord("?").Always());
    emu.Restart(100ms);
    EXPECT_TRUE(LogShows(QStringLiteral("Не удалось восстановить связь..."), 10s));
    EXPECT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->FConnectEvent.IsSet());
}

TEST_F(ConnectionTest, ArrivalsArmTheTriesAndASecondArrivalRestartsTheirCount) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    // The unit goes and stays away.
    emu.Vanish();
    ASSERT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_EQ(form->WindowTimerPeriod(TMainForm::kTimerReconnect), 0);

    form->WMDeviceChange(TMainForm::TDeviceChange::Arrival);
    EXPECT_EQ(form->WindowTimerPeriod(TMainForm::kTimerReconnect), 800);
    EXPECT_EQ(form->FReconnectTries, 5);
    form->WMTimer(TMainForm::kTimerReconnect);
    form->WMTimer(TMainForm::kTimerReconnect);
    EXPECT_EQ(form->FReconnectTries, 3);
    form->WMDeviceChange(TMainForm::TDeviceChange::Arrival);
    EXPECT_EQ(form->FReconnectTries, 5);
    for (int i = 0; i < 6; ++i)
        form->WMTimer(TMainForm::kTimerReconnect);
    // Six counted tries, then the timer stops; the window stays disconnected.
    EXPECT_EQ(form->FReconnectTries, 0);
    EXPECT_EQ(form->WindowTimerPeriod(TMainForm::kTimerReconnect), 0);
    EXPECT_FALSE(form->FConnected);
    EXPECT_NE(form->FLostSerialPort1, 0);

    // Connecting by hand forgets the loss.
    emu.Reappear();
    ConnectOne();
    EXPECT_EQ(form->FLostSerialPort1, 0);
}

TEST_F(ConnectionTest, RemovingAnotherDeviceKeepsThePortsOpen) {
    rig.Plug(0);
    rig.Plug(2);
    form = rig.MakeForm();
    kvxtest::ModalWatcher<TSelectDeviceDlg> watcher4(
        [](TSelectDeviceDlg& dialog) { dialog.OKButton->click(); });
    ConnectOne();
    rig.source->Remove({QStringLiteral("ttyACM2"), QStringLiteral("ttyACM3")});
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_TRUE(form->ComPort2->isOpen());
    EXPECT_EQ(Panel(2), "ttyACM1");

    // Only the log port goes: the connection stays, without its log stream.
    rig.source->Remove({QStringLiteral("ttyACM1")});
    EXPECT_TRUE(PumpUntil([&] { return !form->ComPort2->isOpen(); }, 5s));
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_EQ(Panel(2), "");
}

TEST_F(ConnectionTest, DisconnectWakesAWaitingCommandAtOnce) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    emu.AddFault(Fault::NoAnswer().ForWord("state"));
    emu.ClearReceived();
    auto waiting = std::async(std::launch::async, [&] {
        QStringList lines;
        return form->SendCmd(QStringLiteral("state"), 30000, lines);
    });
    ASSERT_TRUE(emu.WaitForCommands(1, 5s));
    form->ActionDisconnectExecute();
    // A time-out would take 30 s; closing the port ends the wait.
    ASSERT_TRUE(PumpUntil([&] { return waiting.wait_for(0s) == std::future_status::ready; }, 10s));
    EXPECT_EQ(waiting.get(), kvx::RECV_NOP);
}

TEST_F(ConnectionTest, ConnectIsIgnoredWhileLockedOrConnected) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    form->LockUI(true);
    form->ActionConnectExecute();
    EXPECT_FALSE(form->ComPort1->isOpen());
    form->UnLockUI();
    ASSERT_TRUE(WaitSettled(*form));
    ConnectOne();
    emu.ClearReceived();
    form->ActionConnectExecute();
    // A connection that started would have locked the interface at once.
    EXPECT_FALSE(form->FUILocked);
    EXPECT_FALSE(form->FConnecting);
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_TRUE(emu.ReceivedCommands().empty());
}

TEST_F(ConnectionTest, IdentifiedUnitScreenshots) {
    kvxtest::StyleRestore restore;
    kvxemu::Emulator& emu = rig.Plug(0);
    emu.WithUnit([](kvxemu::UnitModel& unit) {
        unit.identity.rdp = 1;
        unit.identity.blImage = kvxemu::ImageState::Corrupted;
    });
    form = rig.MakeForm();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ConnectOne();
    form->PageControl1->setCurrentWidget(form->tsCommon);
    for (QLabel* icon : {form->imgRP, form->imgBL, form->imgFW})
        EXPECT_FALSE(icon->pixmap().isNull()) << icon->objectName().toStdString();
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("common-identified")).isEmpty());
    ASSERT_TRUE(kvx::ApplyStyle(QStringLiteral("Carbon")));
    // The new palette reaches the widgets through posted events.
    QTest::qWait(100);
    EXPECT_FALSE(
        kvxtest::SaveScreenshot(*form, QStringLiteral("common-identified-dark")).isEmpty());
}

}  // namespace

namespace {

// A port that will not open is named with the reason, and with what to do about it where the
// fitter can do something.
TEST_F(ConnectionTest, CommandPortThatWillNotOpenIsNamedWithTheReason) {
    const kvxemu::Emulator& emu = rig.Plug(0);
    const QString unitNode = QString::fromStdString(emu.CommandPortPath());
    const QString rule = QStringLiteral("packaging/60-kvx7.rules");
    const QString held =
        QStringLiteral("Порт занят другой программой: закройте её и подключитесь снова.");
    struct Case {
        const char* what;
        QString node;
        bool holdIt;  // another program has the port open
        QString remedy;
    };
    const Case cases[] = {
        // Not a question of access nor of another program: no remedy is offered.
        {"no such device", QStringLiteral("/nonexistent/ttyACM0"), false, {}},
        // The user's rights are not at fault: installing the rule would change nothing.
        {"held by another program", unitNode, true, held},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rig.source->SetDevicePath(QStringLiteral("ttyACM0"), c.node);
        QSerialPort other;
        other.setPortName(c.node);
        if (c.holdIt) {
            ASSERT_TRUE(other.open(QIODevice::ReadWrite)) << other.errorString().toStdString();
        }
        form = rig.MakeForm();
        form->ActionConnectExecute();
        ASSERT_TRUE(WaitSettled(*form));
        EXPECT_FALSE(form->FConnected);
        const QString line = QStringLiteral("Не удалось открыть порт %1 (").arg(c.node);
        EXPECT_TRUE(LogText().contains(line)) << LogText().toStdString();
        EXPECT_TRUE(Panel(4).startsWith(line));
        EXPECT_FALSE(LogText().contains(rule));
        if (c.remedy.isEmpty())
            EXPECT_FALSE(LogText().contains(held));
        else
            EXPECT_TRUE(LogText().contains(c.remedy)) << LogText().toStdString();
        form.reset();
    }
}

TEST_F(ConnectionTest, LateImeiAnswerIsNotShownInTheIccidBox) {
    kvxemu::Emulator& emu = rig.Plug(0);
    // The IMEI comes after its 2000 ms, while the ICCID is being asked for.
    emu.AddFault(Fault::Delay(2500ms).ForParams({"IMEI"}));
    form = rig.MakeForm();
    ConnectOne();
    EXPECT_EQ(form->edtIMEI->text(), "");
    EXPECT_EQ(form->edtICCID->text(), "8970199170123456789");
    EXPECT_EQ(form->edtIMSI->text(), "250991234567890");
}

// The unit restarts while the window is busy: its removal and its return are both noticed while
// the dead port is still open, before the port's own hang-up.
TEST_F(ConnectionTest, NoticesHandledBeforeTheHangUpStillReconnect) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    form->FConnectEvent.Reset();
    // Off this thread, so that both notices wait in the window's queue.
    std::async(std::launch::async, [&] {
        emu.Vanish();
        emu.Reappear();
    }).get();
    EXPECT_TRUE(form->ComPort1->isOpen());
    EXPECT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    EXPECT_TRUE(LogShows(QStringLiteral("Связь восстановлена..."), 10s));
    ASSERT_TRUE(WaitIdentified(*form));
    EXPECT_TRUE(form->FConnectEvent.IsSet());
}

// A unit that goes away right after a reconnection has identified it: the loss must be
// remembered whatever the order in which the window learns of both.
TEST_F(ConnectionTest, ALossJustAfterAReconnectionIsNeverForgotten) {
    kvxemu::Emulator& emu = rig.Plug(0);
    form = rig.MakeForm();
    ConnectOne();
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        // The reconnection's identification gets its last answer, then the unit is gone.
        emu.AddFault(Fault::VanishMidAnswer(1000).ForParams({"log"}));
        emu.ClearReceived();
        emu.Restart(50ms);
        ASSERT_TRUE(PumpUntil(
            [&] {
                const auto commands = emu.ReceivedCommands();
                return !emu.Present() &&
                       std::find(commands.begin(), commands.end(), "pget c=log") != commands.end();
            },
            10s));
        ASSERT_TRUE(PumpUntil(
            [&] {
                return !emu.Present() && !form->ComPort1->isOpen() && !form->FConnecting &&
                       !form->FUILocked && !form->FIdentifying;
            },
            15s));
        EXPECT_NE(form->FLostSerialPort1, 0);
        emu.Reappear();
        ASSERT_TRUE(PumpUntil([&] { return form->FConnected && !form->FConnecting; }, 15s));
        ASSERT_TRUE(WaitIdentified(*form));
    }
}

}  // namespace

namespace {

// What happens to a lost unit, and where the window must end up.
struct ReconnectCase {
    const char* name;
    // Unit A (serial KVX0, ttyACM0/1) is connected, unit B (serial KVXB, ttyACM2/3) plugged in
    // beside it. Makes A go and whatever else the case needs; returns when the events are
    // queued.
    std::function<void(kvxtest::UnitRig&, const TMainForm&, kvxemu::Emulator& a,
                       kvxemu::Emulator& b)>
        events;
    const char* connectedPort;  // the command port connected to at the end; empty: none
    const char* logShows;       // a line the log must hold, or empty
};

void PrintTo(const ReconnectCase& c, std::ostream* out) {
    *out << c.name;
}

class Reconnection : public ConnectionTest, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(Reconnection, FindsTheLostUnitByItsIdentityOnly) {
    const ReconnectCase& c = GetParam();
    kvxemu::Emulator& a = rig.Plug(0);
    kvxemu::UnitModel other;
    other.identity.serialNumber = 777;
    kvxemu::Emulator& b = rig.Plug(2, {}, other, QStringLiteral("KVXB"));
    form = rig.MakeForm();
    kvxtest::ModalWatcher<TSelectDeviceDlg> choose(
        [](TSelectDeviceDlg& dialog) { dialog.OKButton->click(); });
    ConnectOne();
    ASSERT_EQ(Panel(1), "ttyACM0");
    b.ClearReceived();

    c.events(rig, *form, a, b);
    ASSERT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    if (*c.logShows != '\0') {
        EXPECT_TRUE(LogShows(QString::fromUtf8(c.logShows), 10s)) << LogText().toStdString();
    }
    if (*c.connectedPort != '\0') {
        ASSERT_TRUE(LogShows(QStringLiteral("Связь восстановлена..."), 10s));
        ASSERT_TRUE(WaitIdentified(*form));
        EXPECT_EQ(Panel(1), QString::fromUtf8(c.connectedPort));
        EXPECT_EQ(form->edtSerialNo->text(), "0000123456");
        EXPECT_EQ(form->FLostSerialPort1, 0);
    } else {
        // The tries run out without a connection, and the unit B never heard of it.
        ASSERT_TRUE(PumpUntil(
            [&] { return form->WindowTimerPeriod(TMainForm::kTimerReconnect) == 0; }, 10s));
        EXPECT_TRUE(WaitSettled(*form));
        EXPECT_FALSE(form->FConnected);
        EXPECT_NE(form->FLostSerialPort1, 0);
        EXPECT_FALSE(LogText().contains(QStringLiteral("Связь восстановлена...")));
    }
    // The other unit is never talked to.
    EXPECT_TRUE(b.ReceivedCommands().empty());
}

const ReconnectCase kReconnectCases[] = {
    {"SameUnitSameNumbers", [](auto&, auto&, auto& a, auto&) { a.Restart(200ms); }, "ttyACM0", ""},
    {"SameUnitOtherNumbers",
     [](auto& rig, auto&, auto& a, auto&) {
         rig.MoveOnReturn(a, 4);
         a.Restart(200ms);
     },
     "ttyACM4", ""},
    {"SameUnitAnotherSocket",
     [](auto& rig, auto&, auto& a, auto&) {
         rig.MoveOnReturn(a, 6, QStringLiteral("2-3"));
         a.Restart(200ms);
     },
     "ttyACM6", ""},
    {"AnotherUnitOnTheLostNumbers",
     [](auto& rig, auto&, auto& a, auto& b) {
         a.Vanish();
         b.Vanish();
         rig.MoveOnReturn(b, 0);
         b.Reappear();
     },
     "", "ttyACM0 (KVXB): другое устройство, связь с ним не восстанавливается"},
    {"TwoLostTheOtherReturns",
     [](auto&, auto&, auto& a, auto& b) {
         a.Vanish();
         b.Vanish();
         b.Reappear();
     },
     "", ""},
    {"TwoLostTheLostOneReturnsElsewhere",
     [](auto& rig, auto&, auto& a, auto& b) {
         a.Vanish();
         b.Vanish();
         rig.MoveOnReturn(b, 0);
         b.Reappear();
         rig.MoveOnReturn(a, 2);
         a.Reappear();
     },
     "ttyACM2", ""},
    {"NoticesBeforeTheHangUp",
     [](auto&, auto&, auto& a, auto&) {
         std::async(std::launch::async, [&] {
             a.Vanish();
             a.Reappear();
         }).get();
     },
     "ttyACM0", ""},
    {"HangUpBeforeTheNotices",
     [](auto& rig, auto& form, auto& a, auto&) {
         // The system tells nothing until the window has seen the port hang up.
         a.SetHooks({});
         a.Vanish();
         ASSERT_TRUE(PumpUntil([&] { return !form.ComPort1->isOpen(); }, 5s));
         rig.source->Remove({QStringLiteral("ttyACM0"), QStringLiteral("ttyACM1")});
         a.Reappear();
         rig.source->SetDevicePath(QStringLiteral("ttyACM0"),
                                   QString::fromStdString(a.CommandPortPath()));
         rig.source->SetDevicePath(QStringLiteral("ttyACM1"),
                                   QString::fromStdString(a.LogPortPath()));
         rig.source->Arrive(
             kvx::FixedDeviceSource::UnitRecords(0, QStringLiteral("1-1"), QStringLiteral("KVX0")));
     },
     "ttyACM0", ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, Reconnection, ::testing::ValuesIn(kReconnectCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
