// The firmware update without a window, against the emulated unit: the commands it sends, the
// steps it reports and what the unit runs afterwards.
#include <gtest/gtest.h>

#include <QStringList>
#include <optional>
#include <stop_token>
#include <thread>

#include "emulator/BootLoader.h"
#include "emulator/Emulator.h"
#include "services/FirmwareUpdater.h"
#include "support/EmulatorUpdateHost.h"
#include "support/FirmwareFileMaker.h"

// Readable texts in failure messages.
void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace kvx {
void PrintTo(TUpdateStep step, std::ostream* os) {
    *os << "step " << int(step);
}
}  // namespace kvx

namespace {

using kvx::TUpdateStep;
using kvxemu::Fault;
using kvxemu::UnitMode;
using namespace std::chrono_literals;

constexpr quint32 kNewVersion = 0x01030007;  // 1.3.7

kvx::FirmwareImage Image(quint32 size = 1024, quint32 base = 0x08008000,
                         quint32 version = kNewVersion) {
    kvxtest::FirmwareFileRecipe recipe;
    recipe.size = size;
    recipe.base = base;
    recipe.version = version;
    auto result = kvx::FirmwareImage::Check(kvxtest::MakeFirmwareFile(recipe), {7, 0x0102, {}});
    EXPECT_EQ(result.error, kvx::TFirmwareLoadError::None);
    return *result.image;
}

// The commands the updater sent, identification left out; data shown by its length.
std::vector<std::string> UpdateCommands(const kvxemu::Emulator& emu) {
    std::vector<std::string> commands;
    for (const std::string& line : emu.ReceivedCommands()) {
        if (line == "?" || line == "state" || line == "version" || line == "mcuid")
            continue;
        const auto data = line.find(" d=");
        if (data != std::string::npos)
            commands.push_back(line.substr(0, data) + " <" +
                               std::to_string((line.size() - data - 3) / 2) + ">");
        else
            commands.push_back(line);
    }
    return commands;
}

struct Outcome {
    bool ok = false;
    std::vector<TUpdateStep> steps;  // progress left out
    std::vector<quint32> progress;
    QStringList lines;
    QStringList errors;
};

class FirmwareUpdaterTest : public ::testing::Test {
protected:
    FirmwareUpdaterTest() {
        emu.WithUnit([](kvxemu::UnitModel& u) { u.restartAway = 30ms; });
    }

    Outcome Run(const kvx::FirmwareImage& image, bool viaSerialFlash,
                std::chrono::milliseconds waitLimit = 4s,
                std::chrono::milliseconds pauseLimit = 100ms) {
        kvxtest::EmulatorUpdateHost host(emu);
        host.waitLimit = waitLimit;
        host.pauseLimit = pauseLimit;
        host.findsReturningUnit = findsReturningUnit;
        emu.ClearReceived();
        Outcome out;
        kvx::FirmwareUpdater updater(image, {viaSerialFlash, QStringLiteral("/tmp/new.fwu"), 1408},
                                     host, [&out](const kvx::TUpdateReport& r) {
                                         if (r.progress)
                                             out.progress.push_back(*r.progress);
                                         if (r.step == TUpdateStep::Progress)
                                             return;
                                         out.steps.push_back(r.step);
                                         for (const auto& line : r.lines) {
                                             out.lines << line.text;
                                             if (line.error)
                                                 out.errors << line.text;
                                         }
                                     });
        out.ok = updater.Run();
        return out;
    }

    // A healthy unit in the given program, plugged in again if it went away, without faults;
    // it comes back quickly from a restart.
    void FreshUnit(UnitMode mode) {
        emu.ClearFaults();
        emu.WithUnit([mode](kvxemu::UnitModel& u) {
            u = kvxemu::UnitModel{};
            u.mode = mode;
            u.restartAway = 30ms;
        });
        if (!emu.Present())
            emu.Reappear();
    }

    kvxemu::Emulator emu;
    bool findsReturningUnit = false;
};

TEST_F(FirmwareUpdaterTest, SerialFlashPathStagesPayloadThenHeaderAndRestarts) {
    const kvx::FirmwareImage image = Image();
    const Outcome out = Run(image, true);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    EXPECT_EQ(UpdateCommands(emu), (std::vector<std::string>{
                                       "nop",
                                       "sfer a=0 c=128 p=5860",
                                       "sfwr a=384 p=5860 <512>",
                                       "sfwr a=896 p=5860 <512>",
                                       "sfwr a=0 p=5860 <384>",
                                       "rst",
                                   }));
    EXPECT_EQ(out.progress, (std::vector<quint32>{512, 1024}));
    EXPECT_EQ(out.steps, (std::vector<TUpdateStep>{TUpdateStep::Opening, TUpdateStep::Erasing,
                                                   TUpdateStep::Writing, TUpdateStep::Written,
                                                   TUpdateStep::SerialFlashDone}));
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление прошивки выполнено!"));
    EXPECT_TRUE(out.errors.isEmpty());
    const kvxemu::UnitModel unit = emu.Unit();
    EXPECT_EQ(unit.identity.fwVersion, "1.3.7");
    EXPECT_EQ(unit.mode, UnitMode::Firm);
    const auto staged = unit.flash.Read(0, 384 + 1024);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(staged.data()), qsizetype(staged.size())),
              image.Data());
}

TEST_F(FirmwareUpdaterTest, OpeningBlockShowsTheImageAndTheCurrentVersion) {
    const Outcome out = Run(Image(), true);
    EXPECT_EQ(out.lines.mid(0, 9),
              (QStringList{"Файл обновления прошивки:", "    /tmp/new.fwu",
                           "Размер файла:", "    1408 байт", "Версия прошивки:", "    1.03.00007",
                           "Дата сборки:", "    02-01-2020  00:00:00  UTC",
                           "> Текущая версия прошивки: 1.02.00345"}));
}

TEST_F(FirmwareUpdaterTest, BootLoaderPathFromTheApplicationFirmware) {
    const Outcome out = Run(Image(1040), false);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    EXPECT_EQ(UpdateCommands(emu), (std::vector<std::string>{
                                       "nop",
                                       "rst m=boot",
                                       "fwupd op=init",
                                       "fwupd op=dnld <384>",
                                       "fwupd op=dnld <1024>",
                                       "fwupd op=dnld <16>",
                                       "fwupd op=done",
                                       "rst",
                                   }));
    EXPECT_EQ(out.progress, (std::vector<quint32>{1024, 1040}));
    EXPECT_EQ(out.steps,
              (std::vector<TUpdateStep>{TUpdateStep::Opening, TUpdateStep::RestartingIntoBoot,
                                        TUpdateStep::InBootLoader, TUpdateStep::Restarting,
                                        TUpdateStep::BootLoaderPathDone}));
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление прошивки выполнено!"));
    const kvxemu::UnitModel unit = emu.Unit();
    EXPECT_EQ(unit.boot.blockSizes, (std::vector<std::size_t>{384, 1024, 16}));
    EXPECT_EQ(unit.identity.fwVersion, "1.3.7");
    EXPECT_EQ(unit.mode, UnitMode::Firm);
}

TEST_F(FirmwareUpdaterTest, BootLoaderImageTakesTheBootLoaderPathEvenWithTheBoxTicked) {
    const Outcome out = Run(Image(0x7000, 0x08000000, 0x01010002), true);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    EXPECT_EQ(UpdateCommands(emu).front(), "nop");
    EXPECT_EQ(UpdateCommands(emu)[1], "rst m=boot");
    EXPECT_EQ(UpdateCommands(emu).back(), "fwupd op=done");
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление загрузчика выполнено!"));
    EXPECT_TRUE(out.lines.contains(QStringLiteral("> Текущая версия загрузчика: 1.00.00005")));
    EXPECT_EQ(emu.Unit().identity.blVersion, "1.1.2");
    EXPECT_EQ(emu.Unit().mode, UnitMode::Firm);
}

TEST_F(FirmwareUpdaterTest, UnitAlreadyInItsBootLoaderIsNotRestartedIntoIt) {
    emu.WithUnit([](kvxemu::UnitModel& u) { u.mode = UnitMode::Boot; });
    const Outcome out = Run(Image(), false);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    const auto commands = UpdateCommands(emu);
    EXPECT_EQ(commands[1], "fwupd op=init");
    EXPECT_EQ(std::count(out.steps.begin(), out.steps.end(), TUpdateStep::RestartingIntoBoot), 0);
}

TEST_F(FirmwareUpdaterTest, UnitWithoutFirmwareStaysInItsNewBootLoader) {
    emu.WithUnit([](kvxemu::UnitModel& u) {
        u.mode = UnitMode::Boot;
        u.identity.fwVersion = "0.0";
    });
    const Outcome out = Run(Image(1024, 0x08000000, 0x01010002), false);
    EXPECT_TRUE(out.ok) << out.errors.join('\n').toStdString();
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление загрузчика выполнено!"));
    EXPECT_EQ(emu.Unit().mode, UnitMode::Boot);
}

TEST_F(FirmwareUpdaterTest, AnswerLinesOfTheBootLoaderAreShown) {
    emu.WithUnit([](kvxemu::UnitModel& u) { u.boot.answerLines = {"CRC OK"}; });
    const Outcome out = Run(Image(2048), false);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    // The header, two blocks and "done" each show the line.
    EXPECT_EQ(out.lines.count(QStringLiteral("> CRC OK")), 4);
    for (const TUpdateStep step : {TUpdateStep::HeaderDownloadLines,
                                   TUpdateStep::BlockDownloadLines, TUpdateStep::DoneLines})
        EXPECT_NE(std::find(out.steps.begin(), out.steps.end(), step), out.steps.end());
}

// Each failure ends the update with its own step and line, and nothing after it is sent.
TEST_F(FirmwareUpdaterTest, EveryFailureStep) {
    struct Case {
        const char* name;
        bool viaSerialFlash;
        quint32 base;
        std::function<void(kvxemu::Emulator&)> setUp;
        TUpdateStep step;
        QStringList errors;
        std::chrono::milliseconds waitLimit = 4s;
    };
    const QString restartFailed = "Ошибка: Не удалось перезапустить устройство!";
    const QString stagingLost =
        "Ошибка: Устройство отключено во время записи прошивки в Serial Flash!";
    const QString downloadLost = "Ошибка: Устройство отключено во время загрузки прошивки!";
    const std::vector<Case> cases = {
        {"nop unanswered",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::NoAnswer().ForWord("nop")); },
         TUpdateStep::NotResponding,
         {"Ошибка: Устройство не отвечает!"}},
        {"erase refused",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForWord("sfer")); },
         TUpdateStep::EraseFailed,
         {"Ошибка: Не удалось стереть Flash!"}},
        {"payload block refused",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).Matching("^sfwr a=896 ")); },
         TUpdateStep::PayloadWriteFailed,
         {"Ошибка: Не удалось записать прошивку!"}},
        {"header refused",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).Matching("^sfwr a=0 ")); },
         TUpdateStep::HeaderWriteFailed,
         {"Ошибка: Не удалось записать прошивку!"}},
        {"restart after writing refused",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForWord("rst")); },
         TUpdateStep::RestartAfterWriteFailed,
         {restartFailed}},
        {"restart into the boot loader refused",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).ForWord("rst")); },
         TUpdateStep::EnterBootFailed,
         {"Ошибка: Не удалось войти в режим загрузчика!"}},
        {"comes back in the application",
         false,
         0x08008000,
         [](auto& e) {
             e.WithUnit([](kvxemu::UnitModel& u) { u.boot.comeBackIn = UnitMode::Firm; });
         },
         TUpdateStep::EnterBootFailed,
         {"Ошибка: Не удалось войти в режим загрузчика!"}},
        {"init refused",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Locked"}).Matching("op=init")); },
         TUpdateStep::InitFailed,
         {"Ошибка: Не удалось инициализировать обновление!", "  - Locked"}},
        {"header refused by the boot loader",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Invalid header"}).Matching("op=dnld d=.{768}$")); },
         TUpdateStep::HeaderDownloadFailed,
         {"Ошибка: Не удалось обновить прошивку!", "  - Invalid header"}},
        {"payload block refused by the boot loader",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Flash error"}).Matching("op=dnld d=.{2048}$")); },
         TUpdateStep::BlockDownloadFailed,
         {"Ошибка: Не удалось обновить прошивку!!", "  - Flash error"}},
        {"unplugged during the erase",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().ForWord("sfer")); },
         TUpdateStep::StagingDisconnected,
         {stagingLost}},
        {"unplugged mid-staging",
         true,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching("^sfwr a=384 ")); },
         TUpdateStep::StagingDisconnected,
         {stagingLost}},
        {"unplugged during the header download",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching("op=dnld d=.{768}$")); },
         TUpdateStep::DownloadDisconnected,
         {downloadLost}},
        {"unplugged mid-transfer",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching("op=dnld d=.{2048}$")); },
         TUpdateStep::DownloadDisconnected,
         {downloadLost}},
        {"done refused",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Digest mismatch"}).Matching("op=done")); },
         TUpdateStep::DoneFailed,
         {"Ошибка: Не удалось обновить прошивку!!!", "  - Digest mismatch"}},
        {"new boot loader never comes back",
         false,
         0x08000000,
         [](auto& e) {
             e.WithUnit([](kvxemu::UnitModel& u) {
                 u.mode = UnitMode::Boot;
                 u.restartAway = 60s;
             });
         },
         TUpdateStep::NoReconnectionAfterDone,
         {restartFailed},
         1500ms},
        {"final restart refused",
         false,
         0x08008000,
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).Matching("^rst$")); },
         TUpdateStep::FinalRestartFailed,
         {restartFailed}},
        {"stays in the boot loader after the final restart",
         false,
         0x08008000,
         [](auto& e) {
             e.WithUnit([](kvxemu::UnitModel& u) {
                 u.mode = UnitMode::Boot;
                 u.boot.comeBackIn = UnitMode::Boot;
             });
         },
         TUpdateStep::FinalRestartFailed,
         {restartFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(UnitMode::Firm);
        c.setUp(emu);
        const Outcome out = Run(Image(2048, c.base), c.viaSerialFlash, c.waitLimit);
        EXPECT_FALSE(out.ok);
        ASSERT_FALSE(out.steps.empty());
        EXPECT_EQ(out.steps.back(), c.step);
        EXPECT_EQ(out.errors, c.errors);
    }
}

// The unit must be seen running the new image before the update counts as done.
TEST_F(FirmwareUpdaterTest, StagedImageNotTakenEndsWithTheOldFirmwareNamed) {
    emu.WithUnit([](kvxemu::UnitModel& u) { u.boot.takeStagedImage = false; });
    const Outcome out = Run(Image(), true);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.steps.back(), TUpdateStep::FirmwareKept);
    EXPECT_EQ(out.errors, QStringList{"Ошибка: Устройство сохранило прежнюю прошивку (работает "
                                      "прошивка 1.02.00345)!"});
}

TEST_F(FirmwareUpdaterTest, ApplicationThatStartsByItselfIsWaitedFor) {
    emu.WithUnit([](kvxemu::UnitModel& u) { u.boot.restartAfterApplication = true; });
    const Outcome out = Run(Image(), false);
    EXPECT_TRUE(out.ok) << out.errors.join('\n').toStdString();
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление прошивки выполнено!"));
    // It came back running the new firmware: no restart was needed.
    EXPECT_EQ(UpdateCommands(emu).back(), "fwupd op=done");
}

TEST_F(FirmwareUpdaterTest, ApplicationThatNeverComesBackIsNotReportedDone) {
    // Already in its boot loader; after "done" it starts the new firmware and is never seen again.
    emu.WithUnit([](kvxemu::UnitModel& u) {
        u.mode = UnitMode::Boot;
        u.boot.restartAfterApplication = true;
        u.restartAway = 60s;
    });
    // The whole pause after "done", so that the unit is seen gone.
    const Outcome out = Run(Image(), false, 1500ms, 1000ms);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.steps.back(), TUpdateStep::NotConfirmed);
    EXPECT_EQ(out.errors, QStringList{"Ошибка: Устройство не подтвердило новую прошивку "
                                      "(устройство не подключено)!"});
}

TEST_F(FirmwareUpdaterTest, BootLoaderThatDidNotProgramIsNotReportedDone) {
    // "done" acknowledged without programming: the unit restarts into its old firmware.
    emu.AddFault(Fault::Respond(kvxemu::Reply::Ok()).Matching("op=done"));
    const Outcome out = Run(Image(), false);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.steps.back(), TUpdateStep::NotConfirmed);
    EXPECT_EQ(out.errors, QStringList{"Ошибка: Устройство не подтвердило новую прошивку "
                                      "(работает прошивка 1.02.00345)!"});
}

// An answer to "fwupd op=done" that never arrives whole says nothing of what the unit did: this
// one programmed the image before its answer was lost. What to do follows where the unit is: one
// that went away comes back by itself; one still connected stays in its boot loader until it is
// restarted, and nothing restarts it (it may still be writing its flash); one that restarted by
// itself and is back running its firmware is only to be compared with the file.
TEST_F(FirmwareUpdaterTest, LostAnswerToDoneLeavesTheOutcomeOpen) {
    const QString waitForIt =
        "> Обновление могло быть выполнено, а могло и нет: дождитесь, пока устройство "
        "подключится снова, нажмите «Обновить» и сверьте его версию с версией в файле";
    const QString restartIt =
        "> Обновление могло быть выполнено, а могло и нет: подождите, перезапустите "
        "устройство, нажмите «Обновить» и сверьте его версию с версией в файле";
    const struct {
        const char* name;
        Fault fault;
        bool startsByItself;  // the unit starts the new firmware at once
        QStringList advice;
    } cases[] = {
        {"unplugged mid-answer", Fault::VanishMidAnswer(), false, {waitForIt}},
        {"answer cut short", Fault::CutAfter(10), false, {restartIt}},
        {"answer cut short, back in the new firmware",
         Fault::CutAfter(10),
         true,
         {"> Обновление могло быть выполнено, а могло и нет: устройство уже перезапустилось, "
          "сверьте его версию с версией в файле",
          "> Текущая версия прошивки: 1.03.00007"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(UnitMode::Boot);
        emu.WithUnit(
            [&c](kvxemu::UnitModel& u) { u.boot.restartAfterApplication = c.startsByItself; });
        emu.AddFault(Fault(c.fault).Matching("op=done"));
        findsReturningUnit = c.startsByItself;
        const Outcome out = Run(Image(), false);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.steps.back(), TUpdateStep::DoneAnswerLost);
        EXPECT_EQ(out.errors,
                  QStringList{"Ошибка: Ответ устройства на завершение обновления не получен!"});
        EXPECT_EQ(out.lines.mid(out.lines.size() - c.advice.size()), c.advice);
        EXPECT_EQ(UpdateCommands(emu).back(), "fwupd op=done");
        EXPECT_EQ(emu.Unit().identity.fwVersion, "1.3.7");
    }
}

// Plugs the unit in again once it has gone, as a fitter does with a unit that kept running on its
// own power while its cable was out: it comes back as it was.
class PlugBackIn {
public:
    explicit PlugBackIn(kvxemu::Emulator& emu)
        : thread_([&emu](std::stop_token stop) {
              const auto deadline = std::chrono::steady_clock::now() + 10s;
              while (emu.Present() && !stop.stop_requested() &&
                     std::chrono::steady_clock::now() < deadline)
                  std::this_thread::sleep_for(5ms);
              if (!stop.stop_requested())
                  emu.Reappear();
          }) {}

private:
    std::jthread thread_;
};

// The unit goes away while the staged image's header is written, or once it is written and the
// unit restarts to take it: until the unit is back nobody can tell whether its boot loader took
// the image, so the pane says so; back within the update's wait, what it runs tells. A unit
// that only lost its link examines the staging area on its next start, so it is restarted first.
TEST_F(FirmwareUpdaterTest, UnitLostAtTheHeaderIsJudgedByWhatItRunsOnceBack) {
    const QString header = "^sfwr a=0 ";
    const QString waiting = "> Связь с устройством прервалась, ожидание его подключения...";
    const QString back = "> Устройство подключено снова...";
    const QString restart = "> Перезапуск устройства...";
    const QString done = "> Обновление прошивки выполнено!";
    const QString lost = "Ошибка: Устройство отключено во время завершения обновления!";
    const QString mayRun = "> Устройство может уже работать с новой прошивкой";
    const QString compare =
        "> Подключите устройство снова, нажмите «Обновить» и сверьте его версию с версией в файле";
    const QString kept =
        "Ошибка: Устройство сохранило прежнюю прошивку (работает прошивка 1.02.00345)!";
    struct Case {
        const char* name;
        std::function<void(kvxemu::Emulator&)> setUp;
        bool plugBackIn;  // the unit, away without a restart, is plugged in again
        QStringList end;  // the last lines
        bool ok;
        const char* lastCommand;
        const char* runs;  // the firmware version the unit runs afterwards
        // The unit is found again as soon as it is back, before the updater looks.
        bool foundAtOnce = false;
    };
    const Case cases[] = {
        {"power cut, back with the new firmware",
         [&](auto& e) { e.AddFault(Fault::PowerCutMidAnswer().Matching(header.toStdString())); },
         false,
         {waiting, back, done},
         true,
         "sfwr a=0 p=5860 <384>",
         "1.3.7"},
        {"power cut, back with the old firmware",
         [&](auto& e) {
             e.WithUnit([](kvxemu::UnitModel& u) { u.boot.takeStagedImage = false; });
             e.AddFault(Fault::PowerCutMidAnswer().Matching(header.toStdString()));
         },
         false,
         {waiting, back, restart, kept},
         false,
         "rst",
         "1.2.345"},
        {"link lost, back still running the old firmware",
         [&](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching(header.toStdString())); },
         true,
         {waiting, back, restart, done},
         true,
         "rst",
         "1.3.7"},
        {"unplugged and not back",
         [&](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching(header.toStdString())); },
         false,
         {waiting, lost, mayRun, compare},
         false,
         "sfwr a=0 p=5860 <384>",
         "1.2.345"},
        {"restarted after the header and not back",
         [](auto& e) { e.WithUnit([](kvxemu::UnitModel& u) { u.restartAway = 60s; }); },
         false,
         {"> Запись прошивки завершена...", restart, lost, mayRun, compare},
         false,
         "rst",
         "1.3.7"},
        {"the restart's answer cut off by its port closing, the unit back at once",
         [](auto& e) { e.AddFault(Fault::VanishMidAnswer().Matching("^rst$")); },
         false,
         {restart, done},
         true,
         "rst",
         "1.3.7",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(UnitMode::Firm);
        findsReturningUnit = c.foundAtOnce;
        c.setUp(emu);
        std::optional<PlugBackIn> plugger;
        if (c.plugBackIn)
            plugger.emplace(emu);
        const kvx::FirmwareImage image = Image();
        const Outcome out = Run(image, true, 1500ms);
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.lines.mid(out.lines.size() - c.end.size()), c.end);
        EXPECT_EQ(out.errors.size(), c.end.count(lost) + c.end.count(kept));
        EXPECT_EQ(UpdateCommands(emu).back(), c.lastCommand);
        EXPECT_EQ(emu.Unit().identity.fwVersion, c.runs);
        // The header reached the flash before the unit went: the image is staged whole.
        const auto staged = emu.Unit().flash.Read(0, 384 + 1024);
        EXPECT_EQ(
            QByteArray(reinterpret_cast<const char*>(staged.data()), qsizetype(staged.size())),
            image.Data());
    }
}

// A replug so fast that the unit is connected again when the updater looks at a block's lost
// answer is still a unit lost during the transfer, not a block the unit refused.
TEST_F(FirmwareUpdaterTest, ABlockWhosePortClosedIsALostUnitEvenWhenTheUnitIsBackAlready) {
    const struct {
        const char* name;
        bool viaSerialFlash;
        const char* block;
        TUpdateStep step;
        const char* error;
    } cases[] = {
        {"serial flash", true, "^sfwr a=384 ", TUpdateStep::StagingDisconnected,
         "Ошибка: Устройство отключено во время записи прошивки в Serial Flash!"},
        {"boot loader", false, "op=dnld d=.{2048}$", TUpdateStep::DownloadDisconnected,
         "Ошибка: Устройство отключено во время загрузки прошивки!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(c.viaSerialFlash ? UnitMode::Firm : UnitMode::Boot);
        emu.AddFault(Fault::VanishMidAnswer().Matching(c.block));
        findsReturningUnit = true;
        const PlugBackIn plugger(emu);
        const Outcome out = Run(Image(2048), c.viaSerialFlash);
        EXPECT_FALSE(out.ok);
        ASSERT_FALSE(out.steps.empty());
        EXPECT_EQ(out.steps.back(), c.step);
        EXPECT_EQ(out.errors, QStringList{c.error});
    }
}

// The unit stays connected but its answer to the header's write does not come whole: the header
// may be on the flash, and then the boot loader takes the image whenever the unit next starts.
// The unit is restarted, and what it runs tells; a unit that cannot be restarted is left to the
// fitter with what the flash may hold and what to do.
TEST_F(FirmwareUpdaterTest, HeaderAnswerLostWithTheUnitThereIsJudgedByItsRestart) {
    const std::string header = "^sfwr a=0 ";
    const QString answerLost = "> Ответ устройства на запись заголовка прошивки не получен";
    const QString restart = "> Перезапуск устройства...";
    const QString done = "> Обновление прошивки выполнено!";
    const QString kept =
        "Ошибка: Устройство сохранило прежнюю прошивку (работает прошивка 1.02.00345)!";
    const QString restartFailed = "Ошибка: Не удалось перезапустить устройство!";
    const QString staged =
        "> Образ прошивки в Serial Flash записан полностью: устройство установит его при "
        "следующем запуске";
    const QString mayBeStaged =
        "> Образ прошивки в Serial Flash, возможно, записан полностью: тогда устройство "
        "установит его при следующем запуске";
    const QString powerCycle =
        "> Отключите устройство и подключите его снова, нажмите «Обновить» и сверьте его версию с "
        "версией в файле";
    const struct {
        const char* name;
        std::function<void(kvxemu::Emulator&)> setUp;
        QStringList end;  // the last lines
        bool ok;
        const char* runs;  // what the unit runs once it starts again
    } cases[] = {
        {"answer cut short, the header written",
         [&](auto& e) { e.AddFault(Fault::CutAfter(10).Matching(header)); },
         {answerLost, restart, done},
         true,
         "1.3.7"},
        {"no answer, the header never written",
         [&](auto& e) { e.AddFault(Fault::NoAnswer().Matching(header)); },
         {answerLost, restart, kept},
         false,
         "1.2.345"},
        {"answer cut short, the restart refused",
         [&](auto& e) {
             e.AddFault(Fault::CutAfter(10).Matching(header));
             e.AddFault(Fault::Fail({"Busy"}).Matching("^rst$"));
         },
         {answerLost, restart, restartFailed, mayBeStaged, powerCycle},
         false,
         "1.3.7"},
        {"header written, the restart refused",
         [](auto& e) { e.AddFault(Fault::Fail({"Busy"}).Matching("^rst$")); },
         {"> Запись прошивки завершена...", restart, restartFailed, staged, powerCycle},
         false,
         "1.3.7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(UnitMode::Firm);
        c.setUp(emu);
        const Outcome out = Run(Image(), true);
        EXPECT_EQ(out.ok, c.ok);
        EXPECT_EQ(out.lines.mid(out.lines.size() - c.end.size()), c.end);
        EXPECT_EQ(out.errors.size(), c.end.count(kept) + c.end.count(restartFailed));
        // The fitter switches the unit off and on again: what the flash held decides.
        ASSERT_TRUE(emu.Present());
        emu.WithUnit([](kvxemu::UnitModel& u) { u.mode = kvxemu::StartUnit(u, UnitMode::Firm); });
        EXPECT_EQ(emu.Unit().identity.fwVersion, c.runs);
    }
}

// The unit goes away during the boot loader's download: an application image leaves it without
// firmware, so it starts in its boot loader until an update completes; the old boot loader and
// the firmware stay when a boot loader image was cut short.
TEST_F(FirmwareUpdaterTest, UnplugDuringTheDownloadSaysWhatTheUnitHolds) {
    const QString lost = "Ошибка: Устройство отключено во время загрузки прошивки!";
    const QString inBootLoader =
        "> До завершения обновления устройство будет запускаться в режиме загрузчика";
    const QString repeat = "> Повторите обновление с тем же файлом";
    const struct {
        const char* name;
        quint32 base;
        QStringList end;
    } cases[] = {
        {"application", 0x08008000, {lost, inBootLoader, repeat}},
        {"boot loader", 0x08000000, {lost, repeat}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FreshUnit(UnitMode::Boot);
        emu.AddFault(Fault::VanishMidAnswer().Matching("op=dnld d=.{2048}$"));
        const Outcome out = Run(Image(2048, c.base), false);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.steps.back(), TUpdateStep::DownloadDisconnected);
        EXPECT_EQ(out.lines.mid(out.lines.size() - c.end.size()), c.end);
    }
}

// A corrupted firmware is replaced whatever the staged image's version, so an older image gets
// no warning and is confirmed by the version the unit then runs.
TEST_F(FirmwareUpdaterTest, OlderImageOverACorruptedFirmware) {
    emu.WithUnit([](kvxemu::UnitModel& u) { u.identity.fwImage = kvxemu::ImageState::Corrupted; });
    const Outcome out = Run(Image(1024, 0x08008000, 0x01010000), true);
    EXPECT_TRUE(out.ok) << out.errors.join(u'\n').toStdString();
    EXPECT_EQ(std::count(out.steps.begin(), out.steps.end(), TUpdateStep::NotNewer), 0);
    EXPECT_EQ(out.lines.last(), QStringLiteral("> Обновление прошивки выполнено!"));
    EXPECT_EQ(emu.Unit().identity.fwVersion, "1.1.0");
}

TEST_F(FirmwareUpdaterTest, ImageCheckedForAnotherUnitIsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* name;
        std::function<void(kvxemu::UnitModel&)> other;
    };
    const Case cases[] = {
        {"hardware id", [](auto& u) { u.identity.hwId = 9; }},
        {"older hardware", [](auto& u) { u.identity.hwVersion = "1.3"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emu.WithUnit([&](kvxemu::UnitModel& u) {
            u = kvxemu::UnitModel{};
            c.other(u);
        });
        const Outcome out = Run(Image(), true);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.steps.back(), TUpdateStep::OtherUnit);
        EXPECT_EQ(out.errors,
                  QStringList{"Ошибка: Файл прошивки проверялся для другого устройства, откройте "
                              "его заново!"});
        EXPECT_TRUE(UpdateCommands(emu).empty());
    }
}

}  // namespace
