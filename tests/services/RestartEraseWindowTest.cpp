// Restart of the unit and the erase of its data area through the window, against an emulated
// unit.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/ConnectedWindowTest.h"
#include "support/ModalWatcher.h"
#include "support/Screenshot.h"
#include "support/UnitRig.h"
#include "support/Worker.h"
#include "ui/SettingsDialog.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::Reply;
using kvxtest::PumpUntil;
using kvxtest::WaitSettled;
using Watcher = kvxtest::ModalWatcher<QMessageBox>;

namespace {

// Each test starts from a window connected to the emulated unit, with the connection's own
// commands cleared, so checks on the first received command see only what the test triggers.
class DeviceActionTest : public kvxtest::ConnectedWindowTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ConnectUnit(false));
        emu->ClearReceived();
    }
    // LogShows keeps the event loop running until the log view contains the text or the timeout
    // passes.
    QString LogText() const { return form->mmoLog->toPlainText(); }
    bool LogShows(const QString& text, std::chrono::milliseconds timeout = 5s) const {
        return PumpUntil([&] { return LogText().contains(text); }, timeout);
    }
    // Starts the erase and answers its question Yes; returns the text of the box that ends it,
    // empty when none came.
    QString Format() {
        // The question watcher is armed before the action, so the modal box is answered as soon as
        // it opens.
        Watcher question([](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); });
        form->ActionFormat->trigger();
        EXPECT_TRUE(question.seen());
        QString report;
        // The end watcher stays armed while the window settles, and a further 300 ms is allowed
        // for the closing box; if none appears, the returned text stays empty.
        Watcher end([&report](QMessageBox& box) {
            report = box.text();
            box.button(QMessageBox::Ok)->click();
        });
        EXPECT_TRUE(WaitSettled(*form, 30s));
        PumpUntil([&] { return end.seen(); }, 300ms);
        return report;
    }
};

// The interface locks at once. The log then shows the connection lost, restored within 10 seconds,
// and the restarted message. After settling, the unit is connected and identified again by its
// hardware name, with no failure line.
TEST_F(DeviceActionTest, RestartedUnitComesBackIdentifiedAndTheInterfaceUnlocks) {
    form->ActionRestart->trigger();
    EXPECT_TRUE(form->FUILocked);
    EXPECT_TRUE(LogShows(QStringLiteral("Связь потеряна...")));
    EXPECT_TRUE(LogShows(QStringLiteral("Связь восстановлена..."), 10s));
    EXPECT_TRUE(LogShows(QStringLiteral("Устройство перезапущено")));
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_TRUE(form->FConnected);
    EXPECT_TRUE(form->ActionRestart->isEnabled());
    EXPECT_EQ(form->edtHWName->text(), "KVX7");
    EXPECT_EQ(emu->ReceivedCommands().front(), "rst");
    EXPECT_FALSE(LogText().contains(QStringLiteral("Не удалось перезапустить")));
}

TEST_F(DeviceActionTest, UnitThatDoesNotComeBackEndsWithItsMessage) {
    // Acknowledged, but the unit never goes away, so no reconnection is identified.
    emu->AddFault(Fault::Respond(Reply::Ok()).ForWord("rst"));
    form->ActionRestart->trigger();
    QTest::qWait(6000);  // beyond the safety unlock: the restart keeps the interface locked
    EXPECT_TRUE(form->FUILocked);
    // The failure message may take up to 20 seconds to appear, after which the window settles
    // still connected.
    EXPECT_TRUE(LogShows(QStringLiteral("Не удалось перезапустить устройство"), 20s));
    EXPECT_TRUE(WaitSettled(*form));
    EXPECT_TRUE(form->FConnected);
}

// A refused restart logs neither the success nor the failure line; the search uses the stem both
// share.
TEST_F(DeviceActionTest, RefusedRestartSaysNothing) {
    emu->AddFault(Fault::Fail({"Error"}).ForWord("rst"));
    form->ActionRestart->trigger();
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(LogText().contains(QStringLiteral("перезапу")));
}

TEST_F(DeviceActionTest, NoToTheQuestionSendsNothing) {
    Watcher question([](QMessageBox& box) { box.button(QMessageBox::No)->click(); });
    form->ActionFormat->trigger();
    EXPECT_TRUE(question.seen());
    EXPECT_FALSE(form->FUILocked);  // an erase that started would have locked it at once
    // RunQueued lets queued work run, so a command sent late would still be counted.
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_TRUE(emu->ReceivedCommands().empty());
}

TEST_F(DeviceActionTest, TheQuestionsButtonsSpeakTheInterfaceLanguage) {
    // The English language file is written into the program folder so the settings dialog can list
    // it next to Russian.
    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "[English]\nLanguage=English\n");
    struct Case {
        QString listed;  // as the settings dialog lists the language
        QStringList buttons;
    };
    // Switching back to Russian after English checks that the buttons follow each change, not only
    // the first.
    const Case cases[] = {
        {QStringLiteral("Русский"), {QStringLiteral("Да"), QStringLiteral("Нет")}},
        {QStringLiteral("English"), {QStringLiteral("Yes"), QStringLiteral("No")}},
        {QStringLiteral("Русский"), {QStringLiteral("Да"), QStringLiteral("Нет")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.listed.toStdString());
        kvxtest::ModalWatcher<TfrmSettingsDlg> settings([&c](TfrmSettingsDlg& dialog) {
            const int index = dialog.cbLanguage->findText(c.listed);
            dialog.cbLanguage->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, which Qt sends only for a user's
            // choice, so the signal is emitted by hand before OK.
            emit dialog.cbLanguage->activated(index);
            dialog.btnOK->click();
        });
        form->ActionSettings->trigger();
        ASSERT_TRUE(settings.seen());

        QStringList buttons;
        Watcher question([&buttons](QMessageBox& box) {
            for (const QMessageBox::StandardButton button : {QMessageBox::Yes, QMessageBox::No})
                buttons << box.button(button)->text().remove(u'&');
            // Answering No keeps each round from erasing, which the final check on received
            // commands confirms.
            box.button(QMessageBox::No)->click();
        });
        form->ActionFormat->trigger();
        ASSERT_TRUE(question.seen());
        EXPECT_EQ(buttons, c.buttons) << buttons.join(u',').toStdString();
    }
    EXPECT_TRUE(emu->ReceivedCommands().empty());
}

TEST_F(DeviceActionTest, EraseShowsItsProgressAndReportsTheEnd) {
    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.flash.SetCapacity(8u << 20); });
    // Half way the unit takes its time, long enough to look at the progress.
    emu->AddFault(Fault::Delay(1500ms).Matching("^sfer a=4194304 "));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The progress panel sits on the common tab, which is made current so the panel can show.
    form->PageControl1->setCurrentWidget(form->tsCommon);

    QString asked;
    Watcher question([&asked](QMessageBox& box) {
        asked = box.text();
        QTest::qWait(300);  // the overlays fade in
        EXPECT_FALSE(kvxtest::SaveScreenshot(box, QStringLiteral("erase-question")).isEmpty());
        box.button(QMessageBox::Yes)->click();
    });
    form->ActionFormat->trigger();
    ASSERT_TRUE(question.seen());
    // The question text must match exactly, including its \r\n line break.
    EXPECT_EQ(asked, QStringLiteral("Вы хотите выполнить форматирование флэш памяти?\r\n"
                                    "Учтите! Все данные будут потеряны!"));
    EXPECT_TRUE(form->FUILocked);
    // Waiting on the gauge value rather than on time lets the checks run during the delayed
    // command.
    ASSERT_TRUE(PumpUntil([&] { return form->Gauge1->value() >= 40; }, 10s));
    EXPECT_TRUE(form->pnlProgress->isVisible());
    EXPECT_EQ(form->Gauge1->maximum(), 100);
    QTest::qWait(100);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("erase-progress")).isEmpty());

    QString report;
    Watcher end([&](QMessageBox& box) {
        report = box.text();
        // The gauge reached its end before the report.
        EXPECT_EQ(form->Gauge1->value(), 100);
        box.button(QMessageBox::Ok)->click();
    });
    ASSERT_TRUE(WaitSettled(*form, 30s));
    EXPECT_EQ(report, QStringLiteral("Форматирование флеш памяти выполнено!"));
    // After Yes, the window sends the flash identification first, then all 1918 erase commands,
    // and hides the progress panel when done.
    EXPECT_EQ(emu->CountReceived("sfer "), 1918u);
    EXPECT_EQ(emu->ReceivedCommands().front(), "sfid");
    EXPECT_FALSE(form->pnlProgress->isVisible());
}

// One erase scenario: the emulator setup, the exact closing report, whether that report is also
// written to the log, and how many erase commands go out.
struct EraseCase {
    const char* name;
    std::function<void(kvxemu::Emulator&)> setup;
    const char* report;
    bool logged;  // the report is also an error line in the log view
    std::size_t erases;
};

// Prints only the case name when gtest describes a parameter.
void PrintTo(const EraseCase& c, std::ostream* os) {
    *os << c.name;
}

class EraseOutcomes : public DeviceActionTest, public ::testing::WithParamInterface<EraseCase> {};

// The log check looks for the whole report text, so a report missing from the log and an
// unexpected one both fail.
TEST_P(EraseOutcomes, ReportSaysWhatHappened) {
    GetParam().setup(*emu);
    const QString report = Format();
    EXPECT_EQ(report, QString::fromUtf8(GetParam().report));
    EXPECT_EQ(emu->CountReceived("sfer "), GetParam().erases);
    EXPECT_EQ(LogText().contains(report), GetParam().logged) << LogText().toStdString();
}

// Builds a fault that replaces the unit's answer to the sfid word with the given single line.
Fault SfidAnswer(const std::string& line) {
    return std::move(Fault::Respond(Reply::Ok({line})).ForWord("sfid"));
}

// 532481 is 0x82000 plus one byte, giving one erase; 532480 leaves no data area; 4294971392 is
// past 32 bits. A refused first erase still counts as one sent command, and vanishing at 540672,
// the third sector, counts three. Only the failures also go to the log.
const EraseCase kEraseCases[] = {
    {"OneByteAboveTheStagingArea",
     [](auto& e) { e.AddFault(SfidAnswer("ID: EF4017; CAP: 532481")); },
     "Форматирование флеш памяти выполнено!", false, 1},
    {"NoDataArea", [](auto& e) { e.AddFault(SfidAnswer("ID: EF4017; CAP: 532480")); },
     "На флеш памяти устройства нет области данных для форматирования!", false, 0},
    {"CapacityZero", [](auto& e) { e.AddFault(SfidAnswer("ID: EF4017; CAP: 0")); },
     "Не удалось получить размер флеш памяти!", true, 0},
    {"NoId", [](auto& e) { e.AddFault(SfidAnswer("CAP: 8388608")); },
     "Не удалось получить размер флеш памяти!", true, 0},
    {"CapacityBeyond32Bits", [](auto& e) { e.AddFault(SfidAnswer("ID: EF4017; CAP: 4294971392")); },
     "Не удалось получить размер флеш памяти!", true, 0},
    {"FirstEraseRefused", [](auto& e) { e.AddFault(Fault::Fail({"Error"}).ForWord("sfer")); },
     "Не удалось завершить форматирование флеш памяти!", true, 1},
    {"UnpluggedMidErase",
     [](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching("^sfer a=540672 ")); },
     "Не удалось завершить форматирование флеш памяти!", true, 3},
};

// Test names come from each case's name field.
INSTANTIATE_TEST_SUITE_P(Cases, EraseOutcomes, ::testing::ValuesIn(kEraseCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
