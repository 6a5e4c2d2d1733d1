// The diagnostics group of the window against emulated units: reading and clearing the stored
// trouble codes, reading the status, the warning group and the service log pane.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QProgressBar>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/MainForm.h"
#include "emulator/TroubleCodeArea.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxemu::TroubleCode;
using kvxtest::WaitIdentified;
using kvxtest::WaitSettled;

namespace {

// One line of the service log pane as it is shown.
struct PaneLine {
    QString text;
    QColor colour;
    bool bold;
};

std::vector<PaneLine> Pane(const TMainForm& form) {
    std::vector<PaneLine> lines;
    for (QTextBlock b = form.reUpdateLog->document()->begin(); b.isValid(); b = b.next()) {
        if (b.text().isEmpty() && lines.empty() && !b.next().isValid())
            break;  // an empty pane
        const QTextCharFormat format = b.begin().fragment().charFormat();
        lines.push_back(
            {b.text(), format.foreground().color(), format.fontWeight() == QFont::Bold});
    }
    return lines;
}

QStringList PaneTexts(const TMainForm& form) {
    QStringList texts;
    for (const PaneLine& line : Pane(form))
        texts << line.text;
    return texts;
}

const QColor kRed(0xFF, 0, 0);

// Three codes a unit in service gathers: a modem failure, a reset by brown-out and the reset
// pin with a bad time word, and a code this tool has no name for, dated 0.
const std::vector<TroubleCode> kStored = {
    {80, 0, TroubleCode::Date(2024, 5, 17), TroubleCode::Time(13, 45, 2)},
    {6, 0x0C000000, TroubleCode::Date(2024, 6, 3), 0x00996000},
    {200, 5, 0, TroubleCode::Time(8, 0, 59)},
};
const QStringList kListed = {
    "Диагностические коды ошибок:",
    "  - 001: 2024-05-17 13:45:02 -> ERR_MODEM_FAILURE",
    "  - 002: 2024-06-03 00:00:00 -> ERR_IRQ_RESET (0C000000) [ BOR; PIN ]",
    "  - 003: 0000-00-00 08:00:59 -> 000000C8 (00000005)",
};

class TroubleCodesWindow : public ::testing::Test {
protected:
    // A unit holding `stored`, connected and identified.
    void Connect(const std::vector<TroubleCode>& stored, kvxemu::UnitModel unit = {}) {
        kvxemu::StoreTroubleCodes(unit.flash, stored);
        emu = &rig.Plug(0, {}, unit);
        form = rig.MakeForm();
        form->ActionConnectExecute();
        ASSERT_TRUE(WaitIdentified(*form));
        emu->ClearReceived();
    }

    // Runs an action's handler as its button would and waits for its worker to end.
    void Run(void (TMainForm::*handler)()) {
        (form.get()->*handler)();
        ASSERT_TRUE(WaitSettled(*form, 15s));
    }

    bool WarningShown() const { return !form->gboxErrCodesWarn->isHidden(); }

    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
    kvxemu::Emulator* emu = nullptr;
    std::unique_ptr<TMainForm> form;
};

TEST_F(TroubleCodesWindow, ReadListsTheRecordsInRedUnderAnAccentHeading) {
    Connect(kStored);
    ASSERT_TRUE(form->FThereAreErrorCodes);
    EXPECT_TRUE(WarningShown());
    form->reUpdateLog->setPlainText(QStringLiteral("earlier text"));
    Run(&TMainForm::ActionReadTroubleCodesExecute);

    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), kListed);
    EXPECT_EQ(lines[0].colour, form->FBlueColor);
    for (const PaneLine& line : lines) {
        EXPECT_TRUE(line.bold) << line.text.toStdString();
        if (&line != &lines[0]) {
            EXPECT_EQ(line.colour, kRed) << line.text.toStdString();
        }
    }
    EXPECT_EQ(emu->ReceivedCommands(),
              (std::vector<std::string>{"sfrd a=536576 l=16", "sfrd a=536592 l=16",
                                        "sfrd a=536608 l=16", "sfrd a=536624 l=16"}));
    EXPECT_TRUE(form->FThereAreErrorCodes);
    EXPECT_TRUE(WarningShown());
    EXPECT_EQ(form->Gauge1->maximum(), 4096);
    EXPECT_EQ(form->Gauge1->value(), 32);
    EXPECT_TRUE(form->pnlProgress->isHidden());
    EXPECT_FALSE(form->FUIKeepLocked);
    EXPECT_FALSE(form->FTermLogSuspend);
    EXPECT_TRUE(form->ActionClearTroubleCodes->isEnabled());

    // As a fitter sees it once the diagnostics group is brought out.
    form->FTroubleCodes.gboxDiagnostic->show();
    form->PageControl1->setCurrentWidget(form->tsCommon);
    form->show();
    ASSERT_TRUE(kvxtest::PumpUntil([&] { return form->isVisible(); }, 2s));
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("trouble-codes")).isEmpty());
}

TEST_F(TroubleCodesWindow, FullAreaListsAll256Records) {
    Connect(kvxemu::SampleTroubleCodes(256));
    Run(&TMainForm::ActionReadTroubleCodesExecute);
    const QStringList texts = PaneTexts(*form);
    ASSERT_EQ(texts.size(), 257);
    EXPECT_TRUE(texts.last().startsWith(QStringLiteral("  - 256: ")));
    EXPECT_EQ(emu->ReceivedCommands().size(), 256U);
    EXPECT_EQ(form->Gauge1->value(), 4080);
}

// Counts the paints of a widget.
class Paints : public QObject {
public:
    explicit Paints(QWidget& widget) { widget.installEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

// Records that come faster than frames are handed over one by one, but the gauge and the pane
// take them once a frame: neither is changed, scrolled or repainted per record.
TEST_F(TroubleCodesWindow, RecordsFasterThanFramesChangeTheWindowOncePerFrame) {
    Connect(kvxemu::SampleTroubleCodes(256));
    form->FTroubleCodes.gboxDiagnostic->show();
    form->PageControl1->setCurrentWidget(form->tsCommon);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    kvxtest::PumpUntil([] { return false; }, 100ms);  // the first paint is over

    Paints gaugePaints(*form->Gauge1);
    Paints panePaints(*form->reUpdateLog->viewport());
    int gaugeMoves = 0;
    int paneChanges = 0;
    int scrolls = 0;
    QObject::connect(form->Gauge1, &QProgressBar::valueChanged, [&] { ++gaugeMoves; });
    QObject::connect(form->reUpdateLog->document(), &QTextDocument::contentsChange,
                     [&] { ++paneChanges; });
    QObject::connect(form->reUpdateLog->verticalScrollBar(), &QScrollBar::valueChanged,
                     [&] { ++scrolls; });
    QElapsedTimer clock;
    clock.start();
    Run(&TMainForm::ActionReadTroubleCodesExecute);
    // Frames the read lasted, with the one that shows the start and the one that shows the end.
    const qint64 frames = clock.elapsed() / 16 + 2;

    ASSERT_EQ(PaneTexts(*form).size(), 257);
    EXPECT_EQ(form->Gauge1->value(), 4080);
    EXPECT_LE(gaugeMoves, frames);
    EXPECT_LE(gaugePaints.count, frames);
    EXPECT_LE(paneChanges, frames + 1);  // the clear
    EXPECT_LE(scrolls, frames);
    EXPECT_LE(panePaints.count, frames);
}

TEST_F(TroubleCodesWindow, AreaFoundEmptyHidesTheWarning) {
    Connect(kStored);
    // Erased since the unit was identified.
    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.flash.EraseSectors(0x83000, 1); });
    Run(&TMainForm::ActionReadTroubleCodesExecute);
    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), QStringList{"Записи об ошибках отсутствуют..."});
    EXPECT_EQ(lines[0].colour, form->FBlueColor);
    EXPECT_TRUE(lines[0].bold);
    EXPECT_FALSE(form->FThereAreErrorCodes);
    EXPECT_FALSE(WarningShown());
    EXPECT_FALSE(form->ActionClearTroubleCodes->isEnabled());
}

TEST_F(TroubleCodesWindow, FailedRecordLeavesOnlyTheFailureLine) {
    Connect(kStored);
    emu->AddFault(Fault::Respond(kvxemu::Reply::Ok({"DATA: 50000000"})).Matching("a=536608 "));
    Run(&TMainForm::ActionReadTroubleCodesExecute);
    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), QStringList{"Не удалось считать код ошибки! (3)"});
    EXPECT_EQ(lines[0].colour, kRed);
    EXPECT_TRUE(form->FThereAreErrorCodes);
    EXPECT_TRUE(WarningShown());
}

TEST_F(TroubleCodesWindow, WithoutStoredCodesTheTroubleCodeActionsDoNothing) {
    Connect({});
    ASSERT_FALSE(form->FThereAreErrorCodes);
    EXPECT_FALSE(WarningShown());
    form->ActionReadTroubleCodesExecute();
    form->ActionClearTroubleCodesExecute();
    EXPECT_FALSE(form->FUILocked);  // an operation that started would have locked it at once
    ASSERT_TRUE(kvxtest::RunQueued(*form));
    EXPECT_TRUE(emu->ReceivedCommands().empty());
    EXPECT_TRUE(form->reUpdateLog->toPlainText().isEmpty());
}

TEST_F(TroubleCodesWindow, BootLoaderAllowsTheTroubleCodesButNotTheStatus) {
    kvxemu::UnitModel unit;
    unit.mode = kvxemu::UnitMode::Boot;
    unit.status.entries = {"should not be asked"};
    Connect(kStored, unit);
    form->ActionReadStatusExecute();
    EXPECT_FALSE(form->FUILocked);
    Run(&TMainForm::ActionReadTroubleCodesExecute);
    EXPECT_EQ(PaneTexts(*form), kListed);
    EXPECT_EQ(emu->ReceivedCommands().front(), "sfrd a=536576 l=16");
}

TEST_F(TroubleCodesWindow, ClearErasesTheAreaAndHidesTheWarning) {
    Connect(kStored);
    form->reUpdateLog->setPlainText(QStringLiteral("earlier text"));
    Run(&TMainForm::ActionClearTroubleCodesExecute);
    EXPECT_EQ(emu->ReceivedCommands(), std::vector<std::string>{"sfer a=536576 p=5860"});
    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), QStringList{"Очистка кодов ошибок выполнена!"});
    EXPECT_EQ(lines[0].colour, form->FBlueColor);
    EXPECT_FALSE(form->FThereAreErrorCodes);
    EXPECT_FALSE(WarningShown());
    EXPECT_EQ(emu->Unit().flash.Read(0x83000, 4096), std::vector<std::uint8_t>(4096, 0xFF));

    // Nothing is stored any more: identified again, the unit still shows none.
    form->btnCommonRefreshClick();
    ASSERT_TRUE(WaitSettled(*form));
    EXPECT_FALSE(form->FThereAreErrorCodes);
    EXPECT_FALSE(WarningShown());
}

TEST_F(TroubleCodesWindow, FailedClearKeepsTheCodesAndSaysSoInRed) {
    Connect(kStored);
    emu->AddFault(Fault::Fail({"Access denied"}).ForWord("sfer"));
    Run(&TMainForm::ActionClearTroubleCodesExecute);
    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), QStringList{"Не удалось очистить коды ошибок!"});
    EXPECT_EQ(lines[0].colour, kRed);
    EXPECT_TRUE(form->FThereAreErrorCodes);
    EXPECT_TRUE(WarningShown());
    EXPECT_TRUE(emu->Unit().flash.ErasedSectors().empty());
}

// The unit erases, then the end of its answer is lost: the pane does not claim either outcome,
// and the codes can be read again to see which it was.
TEST_F(TroubleCodesWindow, ClearWhoseAnswerIsLostSaysItMayHaveBeenDone) {
    Connect(kStored);
    emu->AddFault(Fault::CutAfter(10).ForWord("sfer"));
    Run(&TMainForm::ActionClearTroubleCodesExecute);
    const std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form),
              (QStringList{"Ответ устройства на очистку кодов ошибок не получен!",
                           "Очистка кодов ошибок могла быть выполнена, а могла и нет: считайте "
                           "коды ошибок ещё раз."}));
    EXPECT_EQ(lines[0].colour, kRed);
    EXPECT_EQ(lines[1].colour, form->FBlueColor);
    EXPECT_TRUE(lines[0].bold && lines[1].bold);
    EXPECT_EQ(emu->Unit().flash.Read(0x83000, 4096), std::vector<std::uint8_t>(4096, 0xFF));
    EXPECT_TRUE(form->FThereAreErrorCodes);
    EXPECT_TRUE(WarningShown());

    Run(&TMainForm::ActionReadTroubleCodesExecute);
    EXPECT_EQ(PaneTexts(*form), QStringList{"Записи об ошибках отсутствуют..."});
    EXPECT_FALSE(form->FThereAreErrorCodes);
}

TEST_F(TroubleCodesWindow, StatusShowsItsEntriesOrNoErrors) {
    Connect({});
    emu->WithUnit([](kvxemu::UnitModel& unit) {
        // Shown as the unit sends it, markup-like text included.
        unit.status.entries = {"GNSS antenna: open circuit", "SIM1: <b>not</b> inserted"};
    });
    Run(&TMainForm::ActionReadStatusExecute);
    std::vector<PaneLine> lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), (QStringList{"Статус:", "  - GNSS antenna: open circuit",
                                             "  - SIM1: <b>not</b> inserted"}));
    EXPECT_EQ(lines[0].colour, form->FBlueColor);
    EXPECT_EQ(lines[1].colour, kRed);
    EXPECT_EQ(lines[2].colour, kRed);
    EXPECT_EQ(emu->ReceivedCommands(), std::vector<std::string>{"status"});

    emu->WithUnit([](kvxemu::UnitModel& unit) { unit.status.entries.clear(); });
    Run(&TMainForm::ActionReadStatusExecute);
    lines = Pane(*form);
    ASSERT_EQ(PaneTexts(*form), QStringList{"Нет ошибок..."});
    EXPECT_EQ(lines[0].colour, form->FBlueColor);

    // A status the unit refuses shows nothing: the pane keeps what it had.
    emu->AddFault(Fault::Fail({"Busy"}).ForWord("status"));
    Run(&TMainForm::ActionReadStatusExecute);
    EXPECT_EQ(PaneTexts(*form), QStringList{"Нет ошибок..."});
}

}  // namespace
