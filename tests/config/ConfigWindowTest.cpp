// The window's configuration Read and Write against an emulated unit, its configuration files
// and the defaults file.
#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTest>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "ConfigTestSupport.h"
#include "app/MainForm.h"
#include "config/ConfigFile.h"
#include "config/ConfigValues.h"
#include "config/DeviceConfig.h"
#include "config/ParamTable.h"
#include "support/AppFolders.h"
#include "support/ConnectedWindowTest.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/ModalWatcher.h"
#include "support/PageInView.h"
#include "support/Screenshot.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::Give;
using kvxtest::PumpUntil;
using kvxtest::RunQueued;
using kvxtest::SetText;
using kvxtest::WaitSettled;
using Watcher = kvxtest::ModalWatcher<QMessageBox>;

namespace {

// The system's own words for an errno value, as the tool quotes them.
QString SystemText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The editor takes a record back only with a VIN and a vehicle type (or after a question): the
// working record gets both and the editor shows it.
void GiveVehicle(TMainForm& form) {
    kvx::TConfigData& c = form.FConfig.FConfigData;
    SetText(c.vehicle_vin, "XTA21099012345678");
    c.vehicle_type = 1;
    form.ConfigToControls(c);
}

class ConfigWindowTest : public kvxtest::ConnectedWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ConnectUnit(false));
        emu->ClearReceived();
        form->mmoTerm->clear();
        GiveVehicle(*form);
    }
    QString LogText() const { return form->mmoLog->toPlainText(); }
    // Shows the window and makes it the active one, so that keys and clicks reach it.
    bool ShowActive() {
        form->show();
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }
    // Runs an action to its end and returns the text of the box it showed, empty when none;
    // the box is saved under the name `screenshot` when one is given.
    QString RunToEnd(QAction* action, const QString& screenshot = {}) {
        QString shown;
        Watcher box([&shown, &screenshot](QMessageBox& b) {
            shown = b.text();
            if (!screenshot.isEmpty()) {
                EXPECT_FALSE(kvxtest::SaveScreenshot(b, screenshot).isEmpty());
            }
            b.accept();
        });
        action->trigger();
        EXPECT_TRUE(WaitSettled(*form, 30s));
        PumpUntil([&] { return box.seen(); }, 200ms);
        return shown;
    }
};

TEST_F(ConfigWindowTest, ReadBringsWhatTheUnitHoldsWithItsProgress) {
    Give(*emu, "ECALL_NUMBER", "+79001112233");
    Give(*emu, "EGTS_VEHICLE_VIN", "XTA21099012345678");
    Give(*emu, "UNIT_MOUNT_POSITION", "12");
    Give(*emu, "EGTS_RADIO_MUTE_DELAY", "5000");
    emu->AddFault(Fault::UnknownName({"EGTS_UNIT_IMEI"}));
    // Part-way the unit takes its time, long enough to look at the progress.
    emu->AddFault(Fault::Delay(1500ms).ForParams({"CALL_AUTO_ANSWER_TIME"}));
    form->FConfig.FConfigData.ecall_auto_dial_attempts = 42;
    form->ConfigToControls(form->FConfig.FConfigData);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));

    form->ActionRead->trigger();
    EXPECT_TRUE(form->FUILocked);
    ASSERT_TRUE(PumpUntil([&] { return form->Gauge1->value() >= 79; }, 10s));
    EXPECT_TRUE(form->pnlProgress->isVisible());
    EXPECT_EQ(form->Gauge1->maximum(), 138);
    QTest::qWait(100);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("config-read-progress")).isEmpty());
    ASSERT_TRUE(WaitSettled(*form, 30s));

    EXPECT_EQ(emu->ReceivedBytes(), kvxtest::ExpectedTranscript("ConfigRead.transcript"));
    const kvx::TConfigData& c = form->FConfig.FConfigData;
    EXPECT_EQ(kvx::CharArrayToStr(c.ecall_number), QStringLiteral("+79001112233"));
    EXPECT_EQ(kvx::CharArrayToStr(c.vehicle_vin), QStringLiteral("XTA21099012345678"));
    EXPECT_EQ(c.unit_mount_position, 12);
    EXPECT_EQ(c.radio_mute_delay, 2000);
    EXPECT_EQ(c.serial_number, 123456u);
    EXPECT_EQ(c.ecall_auto_dial_attempts, 42);
    // The editor shows what the unit holds.
    EXPECT_EQ(form->FEditor.edtVehicleVIN->text(), QStringLiteral("XTA21099012345678"));
    EXPECT_EQ(form->FEditor.FUnitOrientation, 12);
    EXPECT_TRUE(LogText().endsWith(
        QStringLiteral("Не поддерживаемые устройством установки:\n  - EGTS_UNIT_IMEI")))
        << LogText().toStdString();
    EXPECT_TRUE(form->FConfig.FSkippedParamList.isEmpty());
    // None of the traffic shows in the terminal.
    EXPECT_FALSE(form->mmoTerm->toPlainText().contains(QStringLiteral("pget")));
    EXPECT_FALSE(form->pnlProgress->isVisible());
    EXPECT_TRUE(form->ActionRead->isEnabled());
}

TEST_F(ConfigWindowTest, WriteLeavesTheEditorsValuesOnTheUnit) {
    kvx::TConfigData& c = form->FConfig.FConfigData;
    kvxtest::SetTranscriptWriteValues(c);
    // The Write takes the editor's values: the editor shows these first.
    form->ConfigToControls(c);
    kvx::TConfigData before = c;
    ASSERT_TRUE(form->ControlsToConfig(before));

    EXPECT_EQ(RunToEnd(form->ActionWrite), QString());
    EXPECT_EQ(emu->ReceivedBytes(), kvxtest::ExpectedTranscript("ConfigWrite.transcript"));
    EXPECT_TRUE(form->FConfig.FConfigData == before);
    emu->WithUnit([](kvxemu::UnitModel& u) {
        EXPECT_EQ(u.config.saves, 1);
        EXPECT_EQ(u.config.saved.at("EGTS_VEHICLE_VIN").value, "XTA21099012345678");
        EXPECT_EQ(u.config.saved.at("UNIT_MOUNT_POSITION").value, "23");
        EXPECT_EQ(u.config.saved.at("ECALL_NUMBER").value, "+79004445566");
    });
    EXPECT_FALSE(form->mmoTerm->toPlainText().contains(QStringLiteral("pset")));
}

struct FailureCase {
    const char* name;
    bool read;
    std::function<void(kvxemu::Emulator&)> fault;
    const char* box;
    const char* log;
    const char* screenshot = "";
};

void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigFailures : public ConfigWindowTest,
                       public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ConfigFailures, ReportedOnceAndTheWorkingRecordKept) {
    const FailureCase& c = GetParam();
    SetText(form->FConfig.FConfigData.ecall_number, "+70000000001");
    form->ConfigToControls(form->FConfig.FConfigData);
    // A Write takes the editor's values into the working record before it sends them.
    kvx::TConfigData before = form->FConfig.FConfigData;
    if (!c.read) {
        ASSERT_TRUE(form->ControlsToConfig(before));
    }
    Give(*emu, "ECALL_NUMBER", "+79999999999");
    c.fault(*emu);

    EXPECT_EQ(
        RunToEnd(c.read ? form->ActionRead : form->ActionWrite, QString::fromUtf8(c.screenshot)),
        QString::fromUtf8(c.box));
    EXPECT_TRUE(LogText().endsWith(QString::fromUtf8(c.log))) << LogText().toStdString();
    EXPECT_TRUE(form->FConfig.FConfigData == before);
    EXPECT_EQ(form->FEditor.edtEcallNumber->text(), QStringLiteral("+70000000001"));
    EXPECT_FALSE(form->FUILocked);
    for (const std::string& command : emu->ReceivedCommands())
        EXPECT_NE(command, "psave v");
}

const FailureCase kFailures[] = {
    {"ReadNoNopAnswer", true, [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("nop")); },
     "Устройство не отвечает...", "Устройство не отвечает..."},
    {"ReadPloadSilent", true, [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("pload")); },
     "Не удалось прочитать параметры...", "Не удалось прочитать параметры..."},
    {"ReadFirstParameter", true,
     [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForParams({"EGTS_RADIO_MUTE_DELAY"})); },
     "Не удалось прочитать параметр:\r\nEGTS_RADIO_MUTE_DELAY",
     "Не удалось прочитать параметр: EGTS_RADIO_MUTE_DELAY"},
    {"ReadU16Overflow", true, [](auto& e) { Give(e, "EGTS_UNIT_MIC_LEVEL", "65536"); },
     "Не удалось прочитать параметр:\r\nEGTS_UNIT_MIC_LEVEL",
     "Не удалось прочитать параметр: EGTS_UNIT_MIC_LEVEL"},
    {"ReadLastParameter", true,
     [](auto& e) { e.AddFault(Fault::NoAnswer().ForParams({"ACCL_CAL_Z"})); },
     "Не удалось прочитать параметр:\r\nACCL_CAL_Z", "Не удалось прочитать параметр: ACCL_CAL_Z"},
    {"ReadUnplugged", true,
     [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_UNIT_ID"})); },
     "Устройство отключено во время чтения параметров:\r\nEGTS_UNIT_ID\r\n\r\n"
     "Значения в редакторе не изменены.",
     "Устройство отключено во время чтения параметров: EGTS_UNIT_ID. "
     "Значения в редакторе не изменены."},
    {"WriteNoNopAnswer", false, [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("nop")); },
     "Устройство не отвечает...", "Устройство не отвечает..."},
    // A refused value: what the unit runs with now depends on whether any parameter before it
    // was set.
    {"WriteFirstRefused", false,
     [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForParams({"EGTS_ECALL_TEST_NUMBER"})); },
     "Не удалось записать параметр:\r\nEGTS_ECALL_TEST_NUMBER\r\n\r\nУстройство не приняло его "
     "значение.\r\n\r\nПараметры в устройстве не изменены. Исправьте значение и запишите "
     "параметры ещё раз.",
     "Не удалось записать параметр: EGTS_ECALL_TEST_NUMBER. Устройство не приняло его значение. "
     "Параметры в устройстве не изменены. Исправьте значение и запишите параметры ещё раз."},
    {"WriteMsdVersionRefused", false,
     [](auto& e) { e.AddFault(Fault::Fail({"Invalid value"}).ForParams({"ECALL_MSD_VERSION"})); },
     "Не удалось записать параметр:\r\nECALL_MSD_VERSION\r\n\r\nУстройство не приняло его "
     "значение.\r\n\r\nНовые значения не сохранены в устройстве: до перезапуска оно работает с "
     "теми из них, что были записаны до этого параметра. Исправьте значение и запишите "
     "параметры ещё раз.",
     "Не удалось записать параметр: ECALL_MSD_VERSION. Устройство не приняло его значение. Новые "
     "значения не сохранены в устройстве: до перезапуска оно работает с теми из них, что были "
     "записаны до этого параметра. Исправьте значение и запишите параметры ещё раз.",
     "write-refused"},
    {"WriteLastRefused", false,
     [](auto& e) { e.AddFault(Fault::Fail({}).ForParams({"TRACKER_LOG_MODE"})); },
     "Не удалось записать параметр:\r\nTRACKER_LOG_MODE\r\n\r\nУстройство не приняло его "
     "значение.\r\n\r\nНовые значения не сохранены в устройстве: до перезапуска оно работает с "
     "теми из них, что были записаны до этого параметра. Исправьте значение и запишите "
     "параметры ещё раз.",
     "Не удалось записать параметр: TRACKER_LOG_MODE. Устройство не приняло его значение. Новые "
     "значения не сохранены в устройстве: до перезапуска оно работает с теми из них, что были "
     "записаны до этого параметра. Исправьте значение и запишите параметры ещё раз."},
    // The unit takes the VIN and is gone before it answers: the parameters before it and the
    // VIN are live on the unit, none is saved.
    {"WriteUnplugged", false,
     [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForParams({"EGTS_VEHICLE_VIN"})); },
     "Устройство отключено во время записи параметров:\r\nEGTS_VEHICLE_VIN\r\n\r\n"
     "Новые значения не сохранены в устройстве: до перезапуска оно может работать с частью из "
     "них. Запишите параметры ещё раз.",
     "Устройство отключено во время записи параметров: EGTS_VEHICLE_VIN. Новые значения не "
     "сохранены в устройстве: до перезапуска оно может работать с частью из них. Запишите "
     "параметры ещё раз.",
     "config-write-unplugged"},
};

INSTANTIATE_TEST_SUITE_P(Cases, ConfigFailures, ::testing::ValuesIn(kFailures),
                         [](const auto& param) { return std::string(param.param.name); });

// Every parameter was set and the unit refused to save them: they are live until it restarts.
TEST_F(ConfigWindowTest, WriteWhoseSaveIsRefusedSaysTheValuesAreLiveButNotSaved) {
    SetText(form->FConfig.FConfigData.vehicle_vin, "XTA21099087654321");
    form->ConfigToControls(form->FConfig.FConfigData);
    emu->AddFault(Fault::Fail({}).ForWord("psave"));
    EXPECT_EQ(RunToEnd(form->ActionWrite),
              QStringLiteral("Не удалось записать параметры\r\n\r\nУстройство отказалось "
                             "сохранить параметры: все новые значения установлены и действуют до "
                             "его перезапуска, но не сохранены. Запишите параметры ещё раз."));
    EXPECT_TRUE(LogText().endsWith(QStringLiteral(
        "Не удалось записать параметры. Устройство отказалось сохранить параметры: все новые "
        "значения установлены и действуют до его перезапуска, но не сохранены. Запишите "
        "параметры ещё раз.")))
        << LogText().toStdString();
    EXPECT_EQ(emu->ReceivedCommands().size(), 17u);
    emu->WithUnit([](kvxemu::UnitModel& u) {
        EXPECT_EQ(u.config.live.at("EGTS_VEHICLE_VIN").value, "XTA21099087654321");
        EXPECT_NE(u.config.saved.at("EGTS_VEHICLE_VIN").value, "XTA21099087654321");
    });
}

// The unit saves, then its answer is lost: unplugged in the middle of it, or cut off. Whether
// it saved cannot be told, and the box says so and what to do.
TEST_F(ConfigWindowTest, WriteWhoseSaveAnswerIsLostSaysItMayHaveSaved) {
    const QString mayHave = QStringLiteral(
        "\r\n\r\nСохранение параметров могло быть выполнено, а могло и нет: считайте "
        "конфигурацию ещё раз, чтобы увидеть, что хранит устройство.");
    const struct {
        const char* name;
        Fault fault;
        QString box;
    } cases[] = {
        {"cut", Fault::CutAfter(12).ForWord("psave"),
         QStringLiteral("Ответ устройства на сохранение параметров не получен") + mayHave},
        {"unplugged", Fault::VanishMidAnswer().ForWord("psave"),
         QStringLiteral("Устройство отключено во время записи параметров") + mayHave},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int savesBefore = emu->WithUnit([](kvxemu::UnitModel& u) { return u.config.saves; });
        emu->AddFault(c.fault);
        EXPECT_EQ(RunToEnd(form->ActionWrite), c.box);
        EXPECT_EQ(emu->ReceivedCommands().back(), "psave v");
        EXPECT_EQ(emu->WithUnit([](kvxemu::UnitModel& u) { return u.config.saves; }),
                  savesBefore + 1);
        EXPECT_FALSE(form->FUILocked);
    }
}

// The unit stays connected but never answers the twelfth parameter: the eleven before it are
// live on the unit and none is saved, and the one box says so and to write again.
TEST_F(ConfigWindowTest, WriteWhoseAnswerNeverComesSaysWhatTheUnitRunsWith) {
    kvxtest::SetTranscriptWriteValues(form->FConfig.FConfigData);
    form->ConfigToControls(form->FConfig.FConfigData);
    const kvxemu::ConfigStore before = emu->Unit().config;
    emu->AddFault(Fault::NoAnswer().ForWord("pset").Skip(11));
    const QString consequence = QStringLiteral(
        "Новые значения не сохранены в устройстве: до перезапуска оно работает с теми из них, что "
        "были записаны до этого параметра, а возможно, и с ним. Запишите параметры ещё раз.");

    // A second box would stay open and keep the window locked: RunToEnd closes one.
    EXPECT_EQ(RunToEnd(form->ActionWrite, QStringLiteral("write-no-answer")),
              "Не удалось записать параметр:\r\nUNIT_ROLLOVER_DELAY\r\n\r\nУстройство не "
              "ответило.\r\n\r\n" +
                  consequence);
    EXPECT_TRUE(
        LogText().endsWith("Не удалось записать параметр: UNIT_ROLLOVER_DELAY. Устройство "
                           "не ответило. " +
                           consequence))
        << LogText().toStdString();

    // "nop", then the parameters up to the silent one; nothing after it.
    const std::vector<std::string> sent = emu->ReceivedCommands();
    ASSERT_EQ(sent.size(), 13u);
    EXPECT_TRUE(sent.back().starts_with("pset c=UNIT_ROLLOVER_DELAY "));
    const std::string expected = kvxtest::ExpectedTranscript("ConfigWrite.transcript");
    EXPECT_TRUE(expected.starts_with(emu->ReceivedBytes()));
    const kvxemu::ConfigStore after = emu->Unit().config;
    EXPECT_EQ(after.saves, before.saves);
    const auto items = kvx::WriteItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string name(items[i].name);
        SCOPED_TRACE(name);
        EXPECT_EQ(after.saved.at(name).value, before.saved.at(name).value);
        if (i < 11) {
            // The value as the command carried it, without a text's quotes.
            std::string value = sent[i + 1].substr(sent[i + 1].find(" v=") + 3);
            if (value.starts_with('\''))
                value = value.substr(1, value.size() - 2);
            EXPECT_EQ(after.live.at(name).value, value);
        } else {
            EXPECT_EQ(after.live.at(name).value, before.live.at(name).value);
        }
    }
}

// A Read or Write that starts shows it at once, before its worker sends anything: it locks the
// interface and names itself the running operation. Neither happening, and whatever the refusal
// handed on having run, nothing has gone to the unit either.
TEST_F(ConfigWindowTest, NothingHappensWhenTheUnitCannotBeAsked) {
    form->LockUI(true);
    form->ActionRead->trigger();
    form->ActionReadExecute();
    form->ActionWriteExecute();
    EXPECT_EQ(form->FLongOperation.load(), nullptr);
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(emu->ReceivedCommands().empty());
    form->LockUI(false);

    form->ActionDisconnectExecute();
    ASSERT_TRUE(WaitSettled(*form));
    form->ActionReadExecute();
    form->ActionWriteExecute();
    EXPECT_FALSE(form->FUILocked);
    EXPECT_EQ(form->FLongOperation.load(), nullptr);
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(emu->ReceivedCommands().empty());
}

enum class Entry { Typed, Pasted };

// Gives the number box `name` the focus with a click into it, as a person does.
QAbstractSpinBox* ClickIntoBox(TMainForm& form, const char* name) {
    auto* box = form.findChild<QAbstractSpinBox*>(QLatin1String(name));
    if (box == nullptr)
        return nullptr;
    auto* field = box->findChild<QLineEdit*>();
    QTest::mouseClick(field, Qt::LeftButton, {}, field->rect().center());
    return QApplication::focusWidget() == box ? box : nullptr;
}

// Empties the box that has the focus and puts `text` into it: typed key by key, or pasted from
// the clipboard with Ctrl+V.
void PutIntoFocusedBox(const QString& text, Entry entry) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    if (entry == Entry::Typed) {
        QTest::keyClicks(QApplication::focusWidget(), text);
    } else if (!text.isEmpty()) {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    }
}

// A number typed or pasted into a box and not yet committed (the box keeps the focus) is what
// Ctrl+W and Ctrl+S take: a number outside the box's range as its nearer bound, an emptied box
// as the value it held. The box then shows what the unit and the file got.
TEST_F(ConfigWindowTest, WriteAndSaveTakeTheNumberPutIntoABox) {
    const QString path = folders.programDir.file(QStringLiteral("typed.kvxx"));
    form->SaveDialog1.Responder = [&path](kvx::TFileDialog& d) {
        d.FileName = path;
        return true;
    };
    ASSERT_TRUE(ShowActive());
    using Field = qint64 (*)(const kvx::TConfigData&);
    const Field angle = [](const kvx::TConfigData& c) -> qint64 { return c.unit_rollover_angle; };
    const Field delay = [](const kvx::TConfigData& c) -> qint64 { return c.unit_rollover_delay; };
    const Field unitId = [](const kvx::TConfigData& c) -> qint64 { return c.unit_id; };
    const Field asi15 = [](const kvx::TConfigData& c) -> qint64 { return c.asi15_treshold; };
    const struct {
        const char* box;
        QWidget* page;
        const char* text;
        const char* shown;
        Field field;
        qint64 value;
        const char* unitParam;  // the parameter the Write sends; empty: not one of them
    } cases[] = {
        // A spin box, 20..180 and 500..10000.
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "200", "180", angle, 180,
         "UNIT_ROLLOVER_ANGLE"},
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "90", "90", angle, 90,
         "UNIT_ROLLOVER_ANGLE"},
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "15", "20", angle, 20,
         "UNIT_ROLLOVER_ANGLE"},
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "", "20", angle, 20,
         "UNIT_ROLLOVER_ANGLE"},
        {"edtUnitRolloverDelay", form->tsERAAccidentRegLite, "12000", "10000", delay, 10000,
         "UNIT_ROLLOVER_DELAY"},
        {"edtUnitRolloverDelay", form->tsERAAccidentRegLite, "99999999999999999999", "10000", delay,
         10000, "UNIT_ROLLOVER_DELAY"},
        {"edtUnitRolloverDelay", form->tsERAAccidentRegLite, "-7", "500", delay, 500,
         "UNIT_ROLLOVER_DELAY"},
        // The 32-bit box, 0..4294967295.
        {"edtEGTSUnitID", form->tsERASMS, "", "0", unitId, 0, ""},
        {"edtEGTSUnitID", form->tsERASMS, "4294967296", "4294967295", unitId, 4294967295LL, ""},
        {"edtEGTSUnitID", form->tsERASMS, "4000000000", "4000000000", unitId, 4000000000LL, ""},
        {"edtEGTSUnitID", form->tsERASMS, "-1", "0", unitId, 0, ""},
        // The decimal box, 0.0..65.5.
        {"edtASI15Treshold", form->tsERAAccidentReg, "", "1.4", asi15, 1400, ""},
        {"edtASI15Treshold", form->tsERAAccidentReg, "70", "65.5", asi15, 65500, ""},
        {"edtASI15Treshold", form->tsERAAccidentReg, "32.3", "32.3", asi15, 32300, ""},
        {"edtASI15Treshold", form->tsERAAccidentReg, "-1", "0.0", asi15, 0, ""},
    };
    for (const auto& c : cases) {
        for (const Entry entry : {Entry::Typed, Entry::Pasted}) {
            SCOPED_TRACE(testing::Message() << c.box << " '" << c.text << "' "
                                            << (entry == Entry::Typed ? "typed" : "pasted"));
            const kvxtest::PageInView inView(c.page);
            QAbstractSpinBox* box = ClickIntoBox(*form, c.box);
            ASSERT_NE(box, nullptr);
            PutIntoFocusedBox(QLatin1String(c.text), entry);
            EXPECT_EQ(box->text(), QLatin1String(c.text)) << "taken as it was put in";

            emu->ClearReceived();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
            ASSERT_TRUE(WaitSettled(*form, 30s));
            ASSERT_FALSE(emu->ReceivedCommands().empty());
            EXPECT_EQ(emu->ReceivedCommands().back(), "psave v");
            EXPECT_EQ(box->text(), QLatin1String(c.shown));
            EXPECT_EQ(c.field(form->FConfig.FConfigData), c.value);
            if (c.unitParam[0] != '\0') {
                emu->WithUnit([&](kvxemu::UnitModel& u) {
                    EXPECT_EQ(u.config.saved.at(c.unitParam).value, std::to_string(c.value));
                });
            }
            // Put in again, so that Save meets a number still being entered by itself.
            ASSERT_EQ(QApplication::focusWidget(), box);
            PutIntoFocusedBox(QLatin1String(c.text), entry);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
            EXPECT_EQ(box->text(), QLatin1String(c.shown));
            kvx::TConfigData saved;
            ASSERT_TRUE(kvx::LoadConfigFromFile(path, saved));
            EXPECT_EQ(c.field(saved), c.value);
            ASSERT_TRUE(QFile::remove(path));
        }
    }
}

// Enter, or leaving the box, takes what was put into it: a number outside the range as its
// nearer bound, which the box then shows.
TEST_F(ConfigWindowTest, ABoxTakesANumberOutsideItsRangeAsItsNearerBound) {
    ASSERT_TRUE(ShowActive());
    const struct {
        const char* box;
        QWidget* page;
        const char* text;
        const char* shown;
    } cases[] = {
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "200", "180"},
        {"edtUnitRolloverAngle", form->tsERAAccidentRegLite, "7", "20"},
        {"edtUnitRolloverDelay", form->tsERAAccidentRegLite, "12000", "10000"},
        {"edtEGTSUnitID", form->tsERASMS, "5000000000", "4294967295"},
        {"edtEGTSUnitID", form->tsERASMS, "-5", "0"},
        {"edtASI15Treshold", form->tsERAAccidentReg, "300", "65.5"},
        {"edtASI15Treshold", form->tsERAAccidentReg, "-2.5", "0.0"},
    };
    for (const auto& c : cases) {
        for (const Qt::Key commit : {Qt::Key_Return, Qt::Key_Tab}) {
            for (const Entry entry : {Entry::Typed, Entry::Pasted}) {
                SCOPED_TRACE(testing::Message()
                             << c.box << " '" << c.text << "' "
                             << (entry == Entry::Typed ? "typed" : "pasted") << " then "
                             << (commit == Qt::Key_Tab ? "Tab" : "Enter"));
                const kvxtest::PageInView inView(c.page);
                QAbstractSpinBox* box = ClickIntoBox(*form, c.box);
                ASSERT_NE(box, nullptr);
                PutIntoFocusedBox(QLatin1String(c.text), entry);
                EXPECT_EQ(box->text(), QLatin1String(c.text));
                QTest::keyClick(QApplication::focusWidget(), commit);
                EXPECT_EQ(box->text(), QLatin1String(c.shown));
                EXPECT_EQ(QApplication::focusWidget() == box, commit == Qt::Key_Return);
            }
        }
    }
    // What the boxes hold now is what the editor takes.
    kvx::TConfigData taken = form->FConfig.FConfigData;
    ASSERT_TRUE(form->ControlsToConfig(taken));
    EXPECT_EQ(taken.unit_rollover_angle, 20);
    EXPECT_EQ(taken.unit_rollover_delay, 10000);
    EXPECT_EQ(taken.unit_id, 0u);
    EXPECT_EQ(taken.asi15_treshold, 0);
}

TEST(ConfigWindowBootLoader, ReadAndWriteNeedTheApplicationFirmware) {
    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    kvxemu::UnitModel unit;
    unit.mode = kvxemu::UnitMode::Boot;
    kvxemu::Emulator& emu = rig.Plug(0, {}, unit);
    auto form = rig.MakeForm();
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    emu.ClearReceived();
    form->ActionReadExecute();
    form->ActionWriteExecute();
    EXPECT_FALSE(form->FUILocked);
    ASSERT_TRUE(RunQueued(*form));
    EXPECT_TRUE(emu.ReceivedCommands().empty());
}

class ConfigFileActions : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        GiveVehicle(*form);
    }
    // The file dialogs answer with `path`, or are cancelled when it is empty.
    void Choose(const QString& path) {
        for (kvx::TFileDialog* dialog : {&form->OpenDialog1, &form->SaveDialog1}) {
            dialog->Responder = [this, path](kvx::TFileDialog& d) {
                asked = d.Filter + u'|' + d.DefaultExt;
                d.FileName = path;
                return !path.isEmpty();
            };
        }
    }

    // Triggers action and closes the message box it shows; the box's text. The box is saved as a
    // screenshot under `screenshot` when a name is given.
    QString BoxShownBy(QAction* action, const QString& screenshot = {}) {
        QString shown;
        Watcher box([&](QMessageBox& b) {
            shown = b.text();
            if (!screenshot.isEmpty()) {
                EXPECT_FALSE(kvxtest::SaveScreenshot(b, screenshot).isEmpty());
            }
            b.accept();
        });
        action->trigger();
        EXPECT_TRUE(box.seen());
        return shown;
    }

    kvxtest::AppFolders folders;
    std::unique_ptr<TMainForm> form;
    QString asked;
};

TEST_F(ConfigFileActions, SaveThenLoad) {
    const QString path = folders.programDir.file(QStringLiteral("unit.kvxx"));
    SetText(form->FConfig.FConfigData.ecall_number, "+79005554433");
    form->ConfigToControls(form->FConfig.FConfigData);
    Choose(path);
    form->ActionSave->trigger();
    EXPECT_EQ(asked, QStringLiteral("KVX config (*.kvxx)|*.kvxx|kvxx"));
    EXPECT_FALSE(form->FUILocked);
    kvx::TConfigData saved;
    ASSERT_TRUE(kvx::LoadConfigFromFile(path, saved));
    EXPECT_EQ(kvx::CharArrayToStr(saved.ecall_number), QStringLiteral("+79005554433"));

    SetText(form->FConfig.FConfigData.ecall_number, "1");
    form->ActionLoad->trigger();
    EXPECT_EQ(kvx::CharArrayToStr(form->FConfig.FConfigData.ecall_number),
              QStringLiteral("+79005554433"));
    EXPECT_FALSE(form->FUILocked);
}

// A file that does not load is named with the reason, in the log and in a box, and the editor
// keeps what it showed: nobody takes its values for the file's and writes them to a unit.
TEST_F(ConfigFileActions, AFileThatDoesNotLoadSaysWhyAndChangesNothing) {
    SetText(form->FConfig.FConfigData.ecall_number, "+79005554433");
    form->ConfigToControls(form->FConfig.FConfigData);
    const kvx::TConfigData before = form->FConfig.FConfigData;
    // A missing file is named so in the interface language; the system's words follow.
    const QByteArray missingReason =
        QStringLiteral("Файл не существует (%1).").arg(SystemText(ENOENT)).toUtf8();
    const struct {
        const char* file;
        QByteArray bytes;  // none: the file is not there
        const char* reason;
    } cases[] = {
        {"garbage.kvxx", QByteArray("\x01\x02garbage"), "Файл не является документом XML (1:1 "},
        {"other-root.kvxx",
         QByteArray("<paramlist><param name=\"ECALL_NUMBER\" value=\"1\"/></paramlist>"),
         "Корневой элемент файла не ParamList (paramlist)."},
        {"empty.kvxx", QByteArray("<ParamList/>"), "В элементе ParamList нет параметров."},
        // Loaded, it would wipe the VIN and reset everything else to the built-in defaults.
        {"unknown.kvxx",
         QByteArray("<ParamList>\n  <param name=\"ECALL_NUMBR\" value=\"112\"/>\n  <Vehicle/>\n"
                    "</ParamList>\n"),
         "В файле нет ни одного параметра, известного программе."},
        {"missing.kvxx", QByteArray(), missingReason.constData()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString path = c.bytes.isNull()
                                 ? folders.programDir.file(QLatin1String(c.file))
                                 : folders.programDir.write(QLatin1String(c.file), c.bytes);
        Choose(path);
        const QString shown = BoxShownBy(
            form->ActionLoad, &c == &cases[0] ? QStringLiteral("config-load-failed") : QString());
        EXPECT_TRUE(shown.startsWith(
            QStringLiteral("Не удалось загрузить конфигурацию из файла:\r\n%1\r\n\r\n").arg(path)))
            << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.reason))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(QStringLiteral("Значения в редакторе не изменены.")));
        const QString logged = form->mmoLog->toPlainText().section(u'\n', -1);
        EXPECT_TRUE(logged.startsWith(
            QStringLiteral("Не удалось загрузить конфигурацию из файла: %1. ").arg(path)))
            << logged.toStdString();
        EXPECT_TRUE(logged.contains(QString::fromUtf8(c.reason))) << logged.toStdString();
        EXPECT_TRUE(form->FConfig.FConfigData == before);
        EXPECT_EQ(form->FEditor.edtEcallNumber->text(), QStringLiteral("+79005554433"));
        EXPECT_EQ(form->FEditor.edtVehicleVIN->text(), QStringLiteral("XTA21099012345678"));
        EXPECT_FALSE(form->FUILocked);
    }
    // A cancelled dialog says nothing.
    Choose(QString());
    Watcher none([](QMessageBox& b) { b.accept(); });
    form->ActionLoad->trigger();
    EXPECT_FALSE(none.seen());
    EXPECT_TRUE(form->FConfig.FConfigData == before);
    EXPECT_FALSE(form->FUILocked);
}

TEST_F(ConfigFileActions, AFailedSaveSaysWhyAndKeepsTheOldFile) {
    const QString path = folders.programDir.write(QStringLiteral("old.kvxx"), "old contents");
    ASSERT_TRUE(QFile::setPermissions(path, QFileDevice::ReadOwner));
    Choose(path);
    const QString shown = BoxShownBy(form->ActionSave);
    EXPECT_TRUE(shown.startsWith(path + QStringLiteral(": "))) << shown.toStdString();
    EXPECT_TRUE(form->mmoLog->toPlainText().contains(shown));
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old contents");
    EXPECT_FALSE(form->FUILocked);
}

// A save the system refuses names the cause in the interface language, the system's own words
// only after it.
TEST_F(ConfigFileActions, ARefusedSaveSaysWhyInTheInterfaceLanguage) {
    const QString locked = folders.programDir.file(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkpath(locked));
    kvxtest::FolderWithoutNewFiles noNewFiles(locked);
    ASSERT_TRUE(noNewFiles.ok()) << noNewFiles.why();
    const struct {
        QString path;
        QString reason;
    } cases[] = {
        // Immutable for root, without write permission for anyone else.
        {locked + QStringLiteral("/unit.kvxx"),
         QStringLiteral("Нет прав доступа (%1)")
             .arg(SystemText(::geteuid() == 0 ? EPERM : EACCES))},
        {folders.programDir.path() + QStringLiteral("/no/such/folder/unit.kvxx"),
         QStringLiteral("Папка не существует (%1)").arg(SystemText(ENOENT))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        Choose(c.path);
        const QString shown = BoxShownBy(
            form->ActionSave, &c == &cases[0] ? QStringLiteral("config-save-refused") : QString());
        EXPECT_EQ(shown.toStdString(), (c.path + QStringLiteral(": ") + c.reason).toStdString());
        EXPECT_TRUE(form->mmoLog->toPlainText().endsWith(shown));
        EXPECT_FALSE(QFile::exists(c.path));
    }
}

TEST_F(ConfigFileActions, NothingWhileTheInterfaceIsLocked) {
    Choose(folders.programDir.file(QStringLiteral("x.kvxx")));
    form->LockUI(true);
    form->ActionSaveExecute();
    form->ActionLoadExecute();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(QFile::exists(folders.programDir.file(QStringLiteral("x.kvxx"))));
}

TEST(DefaultsFile, AppliedAtStartAndForAnotherUnit) {
    kvxtest::AppFolders folders;
    {
        // Without the file the window starts from the built-in defaults.
        TMainForm form;
        form.FormCreate();
        kvx::TConfigData defaults;
        kvx::SetDefaultConfig(defaults);
        EXPECT_TRUE(form.FConfig.FConfigData == defaults);
    }
    folders.programDir.write(
        QStringLiteral("Defaults.xml"),
        "<ParamList>\n  <param name=\"ECALL_NUMBER\" value=\"+70001112233\"/>\n</ParamList>\n");
    kvxtest::UnitRig rig;
    kvxemu::Emulator& first = rig.Plug(0);
    auto form = rig.MakeForm();
    EXPECT_EQ(kvx::CharArrayToStr(form->FConfig.FConfigData.ecall_number),
              QStringLiteral("+70001112233"));

    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    SetText(form->FConfig.FConfigData.ecall_number, "5");
    form->ConfigToControls(form->FConfig.FConfigData);
    form->ActionDisconnectExecute();
    ASSERT_TRUE(WaitSettled(*form));
    // The same unit again keeps what the editor holds.
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_EQ(kvx::CharArrayToStr(form->FConfig.FConfigData.ecall_number), QStringLiteral("5"));
    form->ActionDisconnectExecute();
    ASSERT_TRUE(WaitSettled(*form));

    first.Vanish();
    kvxemu::UnitModel other;
    other.identity.serialNumber = 777;
    rig.Plug(2, {}, other, QStringLiteral("KVXB"));
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_EQ(form->edtSerialNo->text(), "0000000777");
    EXPECT_EQ(kvx::CharArrayToStr(form->FConfig.FConfigData.ecall_number),
              QStringLiteral("+70001112233"));
}

}  // namespace
