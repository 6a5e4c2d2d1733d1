// The firmware group of the window against emulated units: opening image files into the service
// log pane, and updates that restart the unit and find it again.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <algorithm>
#include <functional>

#include "app/MainForm.h"
#include "link/Identity.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/ConnectedWindowTest.h"
#include "support/FirmwareFileMaker.h"
#include "support/OpenFirmware.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"
#include "support/Worker.h"

// Readable texts in failure messages.
static void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

using namespace std::chrono_literals;
using kvxemu::Fault;
using kvxtest::PumpUntil;

namespace {

struct PaneLine {
    QString text;
    QColor colour;
    bool bold = false;
};

std::vector<PaneLine> PaneLines(const QTextEdit& pane) {
    std::vector<PaneLine> lines;
    for (QTextBlock b = pane.document()->begin(); b.isValid(); b = b.next()) {
        const QTextCharFormat f = b.begin().fragment().charFormat();
        lines.push_back({b.text(), f.foreground().color(), f.fontWeight() == QFont::Bold});
    }
    return lines;
}

class FirmwareWindowTest : public kvxtest::ConnectedWindowTest {
protected:
    QString Write(const kvxtest::FirmwareFileRecipe& recipe, const QString& name = "new.fwu") {
        return dir.write(name, kvxtest::MakeFirmwareFile(recipe));
    }

    void Open(const QString& path) { kvxtest::OpenFirmware(*form, path); }

    QStringList PaneTexts() const {
        QStringList texts;
        for (const PaneLine& line : PaneLines(*form->reUpdateLog))
            texts << line.text;
        return texts;
    }

    // Runs the update and waits for its end.
    void Update(bool viaSerialFlash) {
        form->cbUpdateMethodOTA->setChecked(viaSerialFlash);
        form->ActionUpdateFirmwareExecute();
        ASSERT_TRUE(form->FUILocked);
        ASSERT_TRUE(PumpUntil([&] { return !form->FUILocked && !form->FConnecting; }, 60s));
    }
};

TEST_F(FirmwareWindowTest, CheckedImageIsHeldAndDescribed) {
    kvxtest::FirmwareFileRecipe recipe;
    recipe.size = 4096;
    const QString path = Write(recipe);
    Open(path);

    EXPECT_EQ(PaneTexts(), (QStringList{"Файл обновления прошивки:", "    " + path, "Размер файла:",
                                        "    4480 байт", "Версия прошивки:", "    1.03.00007",
                                        "Дата сборки:", "    02-01-2020  00:00:00  UTC"}));
    for (const PaneLine& line : PaneLines(*form->reUpdateLog)) {
        EXPECT_EQ(line.colour, form->FBlueColor);
        EXPECT_TRUE(line.bold);
    }
    EXPECT_EQ(form->FFirmware.FFWData.size(), 384 + 4096);
    EXPECT_EQ(form->FFirmware.FFWFileSize, 4480);
    EXPECT_EQ(form->FFirmware.FFWBase, 0x08008000u);
    EXPECT_FALSE(form->FUILocked);
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
    EXPECT_TRUE(form->cbUpdateMethodOTA->isEnabled());
    form->PageControl1->setCurrentWidget(form->tsCommon);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, "firmware-loaded").isEmpty());

    // A cancelled dialog changes nothing.
    form->OpenDialog1.Responder = [](kvx::TFileDialog&) { return false; };
    form->ActionOpenFirmwareExecute();
    EXPECT_EQ(PaneTexts().size(), 8);
    EXPECT_EQ(form->FFirmware.FFWData.size(), 384 + 4096);

    // A failed load drops the held image and says why, in red.
    recipe.badDigest = true;
    const QString bad = Write(recipe, "bad.fwu");
    Open(bad);
    const auto lines = PaneLines(*form->reUpdateLog);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].text, "Файл прошивки повреждён, либо имеет неизвестный формат:");
    EXPECT_EQ(lines[1].text, "    " + bad);
    EXPECT_EQ(lines[0].colour, QColor(255, 0, 0));
    EXPECT_TRUE(lines[1].bold);
    EXPECT_TRUE(form->FFirmware.FFWData.isEmpty());
    EXPECT_EQ(form->FFirmware.FFWFileSize, 0);
    EXPECT_EQ(form->FFirmware.FFWFile, bad);
    EXPECT_FALSE(form->ActionUpdateFirmware->isEnabled());
}

TEST_F(FirmwareWindowTest, BootLoaderImageOffersNoSerialFlashAndMissingFileChangesNothing) {
    kvxtest::FirmwareFileRecipe recipe;
    recipe.base = 0x08000000;
    Open(Write(recipe));
    EXPECT_EQ(PaneTexts().first(), "Файл обновления загрузчика:");
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
    EXPECT_FALSE(form->cbUpdateMethodOTA->isEnabled());

    Open(dir.file("missing.fwu"));
    EXPECT_EQ(PaneTexts().first(), "Файл обновления загрузчика:");
    EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
}

TEST_F(FirmwareWindowTest, SerialFlashUpdateEndsWithTheUnitRunningTheNewFirmware) {
    Open(Write({}));
    Update(true);
    EXPECT_EQ(PaneTexts().last(), "> Обновление прошивки выполнено!");
    EXPECT_EQ(emu->Unit().identity.fwVersion, "1.3.7");
    EXPECT_EQ(form->edtFWVersion->text(), "1.03.00007");
    EXPECT_TRUE(form->FFirmware.FFWData.isEmpty());
    EXPECT_FALSE(form->ActionUpdateFirmware->isEnabled());
    EXPECT_TRUE(form->FConnected);
}

TEST_F(FirmwareWindowTest, BootLoaderUpdateShowsItsProgressAndEndsDone) {
    kvxtest::FirmwareFileRecipe recipe;
    recipe.size = 16 * 1024;
    Open(Write(recipe));
    // Slow blocks, so that the update can be seen under way.
    emu->AddFault(Fault::Delay(200ms).Matching("op=dnld d=.{2048}$").Always());
    form->cbUpdateMethodOTA->setChecked(false);
    form->PageControl1->setCurrentWidget(form->tsCommon);
    form->ActionUpdateFirmwareExecute();
    ASSERT_TRUE(PumpUntil([&] { return form->Gauge1->value() >= 8 * 1024; }, 30s));
    EXPECT_TRUE(form->pnlProgress->isVisible());
    EXPECT_EQ(form->Gauge1->maximum(), 16 * 1024);
    EXPECT_LT(form->Gauge1->value(), 16 * 1024);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, "firmware-update").isEmpty());
    ASSERT_TRUE(PumpUntil([&] { return !form->FUILocked && !form->FConnecting; }, 60s));
    EXPECT_EQ(PaneTexts().last(), "> Обновление прошивки выполнено!");
    EXPECT_TRUE(PaneTexts().contains("> Устройство в режиме загрузчика..."));
    EXPECT_EQ(emu->Unit().identity.fwVersion, "1.3.7");
    EXPECT_EQ(form->FDevState, kvx::TSTATE_FIRM);
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, "firmware-update-done").isEmpty());
}

TEST_F(FirmwareWindowTest, ImageCheckedForAnotherUnitIsRefused) {
    Open(Write({}));
    // Another unit answers now: a newer hardware version than the image is made for.
    emu->WithUnit([](kvxemu::UnitModel& u) { u.identity.hwVersion = "1.3"; });
    form->btnCommonRefreshClick();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    emu->ClearReceived();
    Update(false);
    EXPECT_EQ(PaneTexts().last(),
              "Ошибка: Файл прошивки проверялся для другого устройства, откройте его заново!");
    EXPECT_TRUE(emu->ReceivedCommands().empty());
    EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
}

TEST_F(FirmwareWindowTest, RefusedBlockLeavesTheImageHeldForAnotherTry) {
    Open(Write({}));
    emu->AddFault(Fault::Fail({"Write error"}).Matching("^sfwr a=384 "));
    Update(true);
    EXPECT_EQ(PaneTexts().last(), "Ошибка: Не удалось записать прошивку!");
    EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
    EXPECT_FALSE(form->pnlProgress->isVisible());
}

}  // namespace

namespace {

TEST_F(FirmwareWindowTest, UnitUnpluggedMidTransferLeavesAnUsableWindow) {
    kvxtest::FirmwareFileRecipe recipe;
    recipe.size = 4096;
    Open(Write(recipe));
    emu->WithUnit([](kvxemu::UnitModel& u) { u.mode = kvxemu::UnitMode::Boot; });
    form->btnCommonRefreshClick();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    emu->AddFault(Fault::VanishMidAnswer().Matching("op=dnld d=.{2048}$"));
    Update(false);
    EXPECT_EQ(PaneTexts().last(), "> Повторите обновление с тем же файлом");
    EXPECT_FALSE(form->FConnected);
    EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
    EXPECT_FALSE(form->pnlProgress->isVisible());
    // Plugged in again, the unit is found and the update can be tried again.
    emu->Reappear();
    ASSERT_TRUE(PumpUntil([&] { return form->FConnected && !form->FUILocked; }, 20s));
    EXPECT_TRUE(form->ActionUpdateFirmware->isEnabled());
}

}  // namespace

namespace {

TEST_F(FirmwareWindowTest, EachFailedLoadSaysWhyAndDropsTheHeldImage) {
    kvxtest::FirmwareFileRecipe small;
    small.writtenPayload = 1000;
    kvxtest::FirmwareFileRecipe otherUnit;
    otherUnit.hwid = 8;
    QDir(dir.path()).mkdir("folder.fwu");
    const struct {
        QString path;
        QString message;
    } cases[] = {
        {dir.file("folder.fwu"), "Не удалось открыть файл прошивки:"},
        {Write(small, "small.fwu"), "Неверный размер файла прошивки:"},
        {Write(otherUnit, "other.fwu"), "Прошивка не совместима с данным устройством:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        Open(Write({}));
        ASSERT_FALSE(form->FFirmware.FFWData.isEmpty());
        Open(c.path);
        EXPECT_EQ(PaneTexts(), (QStringList{c.message, "    " + c.path}));
        EXPECT_TRUE(form->FFirmware.FFWData.isEmpty());
        EXPECT_EQ(form->FFirmware.FFWFile, c.path);
        EXPECT_FALSE(form->ActionUpdateFirmware->isEnabled());
    }
}

}  // namespace

namespace {

// How an update ends by what the unit runs afterwards. The unit runs 1.2.345, built at the
// same time as the images below unless a case says otherwise; its boot loader takes a staged
// image only when it is newer by version or build date, and programs whatever "fwupd" brings.
TEST_F(FirmwareWindowTest, UpdateEndsByWhatTheUnitRunsAfterwards) {
    const QString done = "> Обновление прошивки выполнено!";
    const QString notNewer = "> Версия прошивки в файле (%1) не новее текущей (1.02.00345)";
    const QString takesNewer =
        "> Загрузчик устанавливает прошивку из Serial Flash, только если "
        "она новее по версии или дате сборки";
    const QString sameVersion =
        "> Устройство работает с прошивкой 1.02.00345, как и до "
        "обновления: установлена ли прошивка из файла, определить нельзя";
    const QString noVersion = "> В файле прошивки версия не указана, сравнить не с чем";
    struct Case {
        const char* name;
        bool viaSerialFlash;
        quint32 version;
        quint32 timestamp;
        QStringList end;       // the pane's last lines
        bool red;              // the last line
        bool warnedNotNewer;   // before the erase, for the version given in the file
        const char* unitRuns;  // the firmware version the unit runs afterwards
        const char* screenshot = nullptr;
    };
    const Case cases[] = {
        {"staged, newer", true, 0x01030007, 86400, {done}, false, false, "1.3.7"},
        {"staged, same version",
         true,
         0x01020159,
         86400,
         {sameVersion},
         false,
         true,
         "1.2.345",
         "firmware-unconfirmed"},
        // Taken by its build date, which the unit does not report: it cannot be told either.
        {"staged, same version built later",
         true,
         0x01020159,
         172800,
         {sameVersion},
         false,
         true,
         "1.2.345"},
        {"staged, older",
         true,
         0x01010000,
         86400,
         {"Ошибка: Устройство сохранило прежнюю прошивку (работает прошивка 1.02.00345)!"},
         true,
         true,
         "1.2.345"},
        {"staged, no version",
         true,
         0,
         86400,
         {"> Текущая версия прошивки: 1.02.00345", noVersion},
         false,
         false,
         "1.2.345"},
        {"boot loader, newer", false, 0x01030007, 86400, {done}, false, false, "1.3.7"},
        {"boot loader, same version", false, 0x01020159, 86400, {done}, false, false, "1.2.345"},
        {"boot loader, older", false, 0x01010000, 86400, {done}, false, false, "1.1.0"},
        // The unit reports the version its firmware knows, which the header did not give.
        {"boot loader, no version",
         false,
         0,
         86400,
         {"> Текущая версия прошивки: 1.02.00346", noVersion},
         false,
         false,
         "1.2.346"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kvxemu::UnitModel unit;
        // The boot-loader path from the boot loader: one restart fewer to wait for.
        if (!c.viaSerialFlash)
            unit.mode = kvxemu::UnitMode::Boot;
        emu->WithUnit([&unit](kvxemu::UnitModel& u) { u = unit; });
        form->btnCommonRefreshClick();
        ASSERT_TRUE(kvxtest::WaitSettled(*form));
        kvxtest::FirmwareFileRecipe recipe;
        recipe.version = c.version;
        recipe.timestamp = c.timestamp;
        Open(Write(recipe));
        ASSERT_FALSE(form->FFirmware.FFWData.isEmpty());

        Update(c.viaSerialFlash);
        const QStringList texts = PaneTexts();
        EXPECT_EQ(texts.mid(texts.size() - c.end.size()), c.end);
        EXPECT_EQ(PaneLines(*form->reUpdateLog).back().colour == QColor(255, 0, 0), c.red);
        const qsizetype warning = texts.indexOf(notNewer.arg(kvx::FormatVersion32(c.version)));
        EXPECT_EQ(warning >= 0, c.warnedNotNewer);
        if (warning >= 0) {
            EXPECT_EQ(texts.value(warning + 1), takesNewer);
            EXPECT_EQ(texts.value(warning + 2), "> Стирание Flash...");
        }
        EXPECT_EQ(emu->Unit().identity.fwVersion, c.unitRuns);
        // Only a confirmed update lets the image go.
        EXPECT_EQ(form->FFirmware.FFWData.isEmpty(), c.end == QStringList{done});
        EXPECT_TRUE(form->FConnected);
        if (c.screenshot) {
            form->PageControl1->setCurrentWidget(form->tsCommon);
            EXPECT_FALSE(kvxtest::SaveScreenshot(*form, c.screenshot).isEmpty());
        }
    }
}

// The answer to "fwupd op=done" is lost: the unit may have programmed the image, so the pane says
// so and what to do, and the version once the unit is back tells. A unit unplugged while it
// answers comes back by itself; one whose answer was cut short stays connected in its boot
// loader until the fitter restarts it.
TEST_F(FirmwareWindowTest, LostAnswerToTheEndOfTheUpdateLeavesTheOutcomeOpen) {
    const struct {
        const char* name;
        Fault fault;
        const char* advice;
        std::function<void(kvxemu::Emulator&)> bringBack;
    } cases[] = {
        {"unplugged mid-answer", Fault::VanishMidAnswer(),
         "> Обновление могло быть выполнено, а могло и нет: дождитесь, пока устройство "
         "подключится снова, нажмите «Обновить» и сверьте его версию с версией в файле",
         [](kvxemu::Emulator& e) { e.Reappear(); }},
        {"answer cut short", Fault::CutAfter(10),
         "> Обновление могло быть выполнено, а могло и нет: подождите, перезапустите "
         "устройство, нажмите «Обновить» и сверьте его версию с версией в файле",
         [](kvxemu::Emulator& e) { e.Restart(30ms, kvxemu::UnitMode::Firm); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu->ClearFaults();
        emu->WithUnit([](kvxemu::UnitModel& u) {
            u = kvxemu::UnitModel{};
            u.mode = kvxemu::UnitMode::Boot;
        });
        form->btnCommonRefreshClick();
        ASSERT_TRUE(kvxtest::WaitSettled(*form));
        Open(Write({}));
        emu->AddFault(Fault(c.fault).Matching("op=done"));
        Update(false);
        const auto lines = PaneLines(*form->reUpdateLog);
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2].text,
                  "Ошибка: Ответ устройства на завершение обновления не получен!");
        EXPECT_EQ(lines[lines.size() - 2].colour, QColor(255, 0, 0));
        EXPECT_EQ(lines.back().text, c.advice);
        EXPECT_EQ(lines.back().colour, form->FBlueColor);
        EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
        EXPECT_EQ(emu->Unit().identity.fwVersion, "1.3.7");

        c.bringBack(*emu);
        ASSERT_TRUE(PumpUntil([&] { return form->FConnected && !form->FUILocked; }, 20s));
        ASSERT_TRUE(kvxtest::WaitSettled(*form));
        EXPECT_EQ(form->edtFWVersion->text(), "1.03.00007");
    }
}

}  // namespace

namespace {

// A fitter's update through the window: the page is shown, the box set and the update button
// clicked, each as a person does it; returns once the update has ended.
class FirmwareClickTest : public FirmwareWindowTest {
protected:
    void Click(QAbstractButton* button) {
        ASSERT_TRUE(button->isVisible() && button->isEnabled())
            << button->objectName().toStdString();
        // The left end: a box takes a click on its indicator, wherever its row ends.
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(button->height() / 2, button->height() / 2));
    }

    void Refresh() {
        form->PageControl1->setCurrentWidget(form->tsCommon);
        Click(form->btnCommonRefresh);
        ASSERT_TRUE(kvxtest::WaitSettled(*form));
    }

    void ClickUpdate(bool viaSerialFlash) {
        form->PageControl1->setCurrentWidget(form->tsCommon);
        if (form->cbUpdateMethodOTA->isChecked() != viaSerialFlash)
            Click(form->cbUpdateMethodOTA);
        ASSERT_EQ(form->cbUpdateMethodOTA->isChecked(), viaSerialFlash);
        Click(form->FFirmware.btnUpdateFirmware);
        ASSERT_TRUE(form->FUILocked);
        ASSERT_TRUE(PumpUntil([&] { return !form->FUILocked && !form->FConnecting; }, 60s));
    }
};

// The unit is unplugged while the image goes over: the pane says what the unit holds now and that
// the update is to be repeated, and the repeated update, once the unit is back, succeeds. Through
// its boot loader the unit is left without firmware and comes back in its boot loader, from
// where the update runs again; through the serial flash it keeps its firmware.
TEST_F(FirmwareClickTest, UnplugDuringTheTransferSaysWhatToDoAndTheRepeatSucceeds) {
    const QStringList staging = {
        "Ошибка: Устройство отключено во время записи прошивки в Serial Flash!",
        "> Образ прошивки в Serial Flash записан не полностью: устройство продолжит работать с "
        "прежней прошивкой",
        "> Повторите обновление"};
    const QStringList download = {
        "Ошибка: Устройство отключено во время загрузки прошивки!",
        "> До завершения обновления устройство будет запускаться в режиме загрузчика",
        "> Повторите обновление с тем же файлом"};
    // A payload of 3072 bytes goes in six serial-flash blocks of 512 bytes or three boot-loader
    // blocks of 1024; the header is shorter than either.
    const QString stagingBlock = "^sfwr a=\\d+ p=5860 d=.{1024}$";
    const QString downloadBlock = "^fwupd op=dnld d=.{2048}$";
    const struct {
        const char* name;
        bool viaSerialFlash;
        int blocksBefore;  // blocks that went through before the unplug
        const char* screenshot = nullptr;
    } cases[] = {
        {"serial flash, first block", true, 0},
        {"serial flash, middle block", true, 2},
        {"serial flash, last block", true, 5},
        {"boot loader, first block", false, 0},
        {"boot loader, middle block", false, 1, "update-unplugged"},
        {"boot loader, last block", false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu->ClearFaults();
        emu->WithUnit([](kvxemu::UnitModel& u) {
            u = kvxemu::UnitModel{};
            u.restartAway = 30ms;
        });
        Refresh();
        kvxtest::FirmwareFileRecipe recipe;
        recipe.size = 3072;
        Open(Write(recipe));
        emu->AddFault(Fault::VanishMidAnswer()
                          .Matching((c.viaSerialFlash ? stagingBlock : downloadBlock).toStdString())
                          .Skip(c.blocksBefore));

        ClickUpdate(c.viaSerialFlash);
        // The error in red, then what it means in the accent colour, all bold.
        const auto lines = PaneLines(*form->reUpdateLog);
        ASSERT_GE(lines.size(), 3u);
        QStringList end;
        std::string colours;  // R red, A accent
        for (std::size_t i = lines.size() - 3; i < lines.size(); ++i) {
            end << lines[i].text;
            colours += lines[i].colour == QColor(255, 0, 0)  ? 'R'
                       : lines[i].colour == form->FBlueColor ? 'A'
                                                             : '?';
            EXPECT_TRUE(lines[i].bold);
        }
        EXPECT_EQ(end, c.viaSerialFlash ? staging : download);
        EXPECT_EQ(colours, "RAA");
        EXPECT_FALSE(form->FConnected);
        EXPECT_FALSE(form->FFirmware.FFWData.isEmpty());
        if (c.screenshot) {
            EXPECT_FALSE(kvxtest::SaveScreenshot(*form, c.screenshot).isEmpty());
        }

        // Plugged in again: the repeated update with the same file ends done.
        emu->Reappear();
        ASSERT_TRUE(PumpUntil([&] { return form->FConnected && !form->FUILocked; }, 20s));
        ASSERT_TRUE(kvxtest::WaitSettled(*form));
        EXPECT_EQ(form->FDevState.load(), c.viaSerialFlash ? kvx::TSTATE_FIRM : kvx::TSTATE_BOOT);
        emu->ClearReceived();
        ClickUpdate(c.viaSerialFlash);
        EXPECT_EQ(PaneTexts().last(), "> Обновление прошивки выполнено!");
        EXPECT_EQ(emu->Unit().identity.fwVersion, "1.3.7");
        EXPECT_TRUE(form->FFirmware.FFWData.isEmpty());
        // From the boot loader the download runs without a restart into it.
        EXPECT_EQ(emu->CountReceived("rst m=boot"), 0u);
    }
}

// The unit starts its new firmware by itself after the download and comes back at once, but its
// identification is slow: when the update looks at the unit after its pause, the reconnection is
// still identifying it. The update's end waits for that identification and follows it: the unit
// runs the new firmware, so it is done, and nothing restarts the unit once more.
TEST_F(FirmwareClickTest, UpdateEndFollowsTheFinishedIdentificationOfTheReturningUnit) {
    emu->WithUnit([](kvxemu::UnitModel& u) {
        u.mode = kvxemu::UnitMode::Boot;
        u.restartAway = 1ms;
        u.boot.restartAfterApplication = true;
    });
    Refresh();
    Open(Write({}));
    // Long enough to outlast the update's pause after "done", short of the command's time-out.
    emu->AddFault(Fault::Delay(1500ms).ForWord("?"));
    emu->ClearReceived();

    ClickUpdate(false);
    const QStringList texts = PaneTexts();
    EXPECT_EQ(texts.last(), "> Обновление прошивки выполнено!");
    EXPECT_FALSE(texts.contains("> Перезапуск устройства..."));
    const auto commands = emu->ReceivedCommands();
    const auto done = std::find(commands.begin(), commands.end(), "fwupd op=done");
    ASSERT_NE(done, commands.end());
    EXPECT_EQ(std::count(done, commands.end(), "rst"), 0);
    EXPECT_EQ(form->FDevState.load(), kvx::TSTATE_FIRM);
    EXPECT_EQ(form->edtFWVersion->text(), "1.03.00007");
    EXPECT_TRUE(form->FFirmware.FFWData.isEmpty());
    EXPECT_TRUE(form->FConnected);
}

}  // namespace

namespace {

// The unit goes away while the staged image's header is written. Back within the update's wait,
// it is judged by what it runs; not back, the pane leaves the outcome open and says how to find
// it out, which the fitter then does: plugged in again, the unit shows the new version.
TEST_F(FirmwareClickTest, UnitLostAtTheHeaderStepIsToldTruly) {
    const std::string header = "^sfwr a=0 ";
    const QString waiting = "> Связь с устройством прервалась, ожидание его подключения...";
    const QString back = "> Устройство подключено снова...";
    const QString lost = "Ошибка: Устройство отключено во время завершения обновления!";
    const QString mayRun = "> Устройство может уже работать с новой прошивкой";
    const QString compare =
        "> Подключите устройство снова, нажмите «Обновить» и сверьте его версию с версией в файле";
    const struct {
        const char* name;
        Fault fault;
        bool takesImage;      // the boot loader takes a staged image
        QStringList end;      // the pane's last lines
        std::string colours;  // theirs: R red, A accent
        bool done;
    } cases[] = {
        {"power cut, back with the new firmware",
         Fault::PowerCutMidAnswer(),
         true,
         {waiting, back, "> Обновление прошивки выполнено!"},
         "AAA",
         true},
        {"power cut, back with the old firmware",
         Fault::PowerCutMidAnswer(),
         false,
         {waiting, back, "> Перезапуск устройства...",
          "Ошибка: Устройство сохранило прежнюю прошивку (работает прошивка 1.02.00345)!"},
         "AAAR",
         false},
        {"unplugged, not back",
         Fault::VanishMidAnswer(),
         true,
         {waiting, lost, mayRun, compare},
         "ARAA",
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        emu->ClearFaults();
        emu->WithUnit([&c](kvxemu::UnitModel& u) {
            u = kvxemu::UnitModel{};
            u.restartAway = 30ms;
            u.boot.takeStagedImage = c.takesImage;
        });
        Refresh();
        Open(Write({}));
        emu->AddFault(Fault(c.fault).Matching(header));

        ClickUpdate(true);
        const auto lines = PaneLines(*form->reUpdateLog);
        ASSERT_GE(lines.size(), std::size_t(c.end.size()));
        QStringList end;
        std::string colours;
        for (std::size_t i = lines.size() - c.end.size(); i < lines.size(); ++i) {
            end << lines[i].text;
            colours += lines[i].colour == QColor(255, 0, 0)  ? 'R'
                       : lines[i].colour == form->FBlueColor ? 'A'
                                                             : '?';
            EXPECT_TRUE(lines[i].bold);
        }
        EXPECT_EQ(end, c.end);
        EXPECT_EQ(colours, c.colours);
        // Only an update seen done lets the image go.
        EXPECT_EQ(form->FFirmware.FFWData.isEmpty(), c.done);
        if (emu->Present()) {
            EXPECT_TRUE(form->FConnected);
            EXPECT_EQ(form->edtFWVersion->text(), c.done ? "1.03.00007" : "1.02.00345");
            continue;
        }
        EXPECT_FALSE(form->FConnected);
        EXPECT_FALSE(kvxtest::SaveScreenshot(*form, "serial-flash-header-lost").isEmpty());
        // Plugged in again, the unit starts and its boot loader takes the staged image; the
        // fitter refreshes and compares the version with the file's.
        emu->WithUnit(
            [](kvxemu::UnitModel& u) { u.mode = kvxemu::StartUnit(u, kvxemu::UnitMode::Firm); });
        emu->Reappear();
        ASSERT_TRUE(PumpUntil([&] { return form->FConnected && !form->FUILocked; }, 20s));
        Refresh();
        EXPECT_EQ(form->edtFWVersion->text(), "1.03.00007");
    }
}

}  // namespace
