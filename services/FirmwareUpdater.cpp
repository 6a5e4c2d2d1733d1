/*
 * Drives a firmware update of the connected unit over its command channel and narrates each stage
 * through the report callback. Run snapshots the unit into FStart and reports the image's lines.
 * It checks that the image still suits the unit and that the unit answers "nop", then takes one of
 * two paths. The serial-flash path stages the payload and then the header and restarts the unit.
 * The boot-loader path restarts into the boot loader and downloads the header and blocks with
 * "fwupd". Both paths end by comparing what the reconnected unit runs with the image header and
 * with FStart, returning true only when the new image is confirmed running.
 */
#include "services/FirmwareUpdater.h"

#include <span>

#include "link/AnswerFields.h"
#include "link/Identity.h"
#include "services/FlashErase.h"
#include "text/LangText.h"

namespace kvx {
namespace {

// All values are milliseconds, each handed to Send's timeoutMs, to WaitReconnected or to Pause;
// the erase and reconnection waits are the longest.
constexpr int kNopTimeout = 500;
constexpr int kEraseTimeout = 20000;
constexpr int kWriteTimeout = 8000;
constexpr int kRestartTimeout = 5000;
constexpr int kReconnectTimeout = 20000;
constexpr int kAfterRestartPause = 1000;
constexpr int kInitTimeout = 2000;
constexpr int kHeaderDownloadTimeout = 10000;
constexpr int kBlockDownloadTimeout = 12000;
constexpr int kDoneTimeout = 8000;

// Non-error report line; the "> " prefix marks informational output as opposed to ErrorLine's red
// lines.
TUpdateLine Info(const QString& text) {
    return {QStringLiteral("> ") + text, false};
}

// Reinterprets the view's chars as unsigned bytes without copying, so the span lives only as long
// as the viewed data; each caller hands it straight to BytesToHex.
std::span<const quint8> Bytes(QByteArrayView bytes) {
    return {reinterpret_cast<const quint8*>(bytes.data()), std::size_t(bytes.size())};
}

}  // namespace

// FHeader is copied once here, while FImage stays a reference, so the image must outlive the
// updater.
FirmwareUpdater::FirmwareUpdater(const FirmwareImage& image, Options options,
                                 FirmwareUpdateHost& host, Reporter report)
    : FImage(image),
      FHeader(image.Header()),
      FOptions(std::move(options)),
      FHost(host),
      FReport(std::move(report)) {}

// The address is the staging-area offset: payload blocks go to kFirmwareHeaderSize + p and the
// header to 0, so the staged layout mirrors the file; with 512-byte blocks the third block goes to
// kFirmwareHeaderSize + 1024.
QString FirmwareUpdater::SerialFlashWrite(quint32 address, QByteArrayView bytes) {
    return QStringLiteral("sfwr a=%1 p=%2 d=").arg(address).arg(kFlashAccessCode) +
           BytesToHex(Bytes(bytes));
}

// Carries no address: where each piece lands follows only from send order, so BootLoaderPath must
// send the header before the blocks, in sequence.
QString FirmwareUpdater::Download(QByteArrayView bytes) {
    return QStringLiteral("fwupd op=dnld d=") + BytesToHex(Bytes(bytes));
}

// Channel() is fetched anew on every send because the host may replace it after a reconnection;
// FAnswer is overwritten each time, so any report using it must come before the next Send.
TRecvState FirmwareUpdater::Send(const QString& command, int timeoutMs) {
    return FHost.Channel().SendCmd(command, timeoutMs, FAnswer);
}

// RECV_NOP alone counts as lost whatever the connection shows now; RECV_OK and RECV_FAIL never
// count; any other state counts only when the host no longer sees the unit connected.
bool FirmwareUpdater::UnitLost(TRecvState state) {
    return state == RECV_NOP || (state != RECV_OK && state != RECV_FAIL && !FHost.Unit().connected);
}

// Progress fields stay unset, so such a report never moves the progress panel.
void FirmwareUpdater::Report(TUpdateStep step, std::vector<TUpdateLine> lines, bool scroll) {
    TUpdateReport report;
    report.step = step;
    report.lines = std::move(lines);
    report.scroll = scroll;
    FReport(report);
}

// The marks are appended verbatim; callers use "!", "!!" or "!!!" so init/header, block and done
// failures read differently.
TUpdateLine FirmwareUpdater::ErrorLine(const QString& message, const char* marks) {
    return {
        kvx::GetLangText("Error", "Ошибка") + QStringLiteral(": ") + message + QLatin1String(marks),
        true};
}

// withAnswer appends the unit's last answer as indented red lines; only the boot-loader path's
// "fwupd" failures pass true.
void FirmwareUpdater::ReportError(TUpdateStep step, const QString& message, const char* marks,
                                  bool withAnswer) {
    std::vector<TUpdateLine> lines{ErrorLine(message, marks)};
    if (withAnswer)
        for (const QString& line : FAnswer)
            lines.push_back({QStringLiteral("  - ") + line, true});
    Report(step, std::move(lines));
}

// Callers test FAnswer for emptiness first, so no empty report is sent from here.
void FirmwareUpdater::ReportAnswer(TUpdateStep step) {
    std::vector<TUpdateLine> lines;
    for (const QString& line : FAnswer)
        lines.push_back(Info(line));
    Report(step, std::move(lines));
}

// The count is payload bytes only, matching the progressMax set earlier to FHeader.size, so the
// last block brings the panel to its maximum.
void FirmwareUpdater::Progress(quint32 written) {
    TUpdateReport report;
    report.step = TUpdateStep::Progress;
    report.progress = written;
    FReport(report);
}

// Reads the host's status afresh, which may wait for an identification in progress, and words it
// for the end-of-update error lines.
QString FirmwareUpdater::UnitNowText() const {
    const TUnitStatus unit = FHost.Unit();
    if (!unit.connected)
        return kvx::GetLangText("DeviceNotConnected", "устройство не подключено");
    switch (unit.state) {
        case TSTATE_BOOT:
            return kvx::GetLangText("DeviceRunsBootloader", "работает загрузчик") + u' ' +
                   FormatVersion32(unit.blVersion);
        case TSTATE_FIRM:
            return kvx::GetLangText("DeviceRunsFirmware", "работает прошивка") + u' ' +
                   FormatVersion32(unit.fwVersion);
        default:
            return kvx::GetLangText("DeviceStateUnknown", "состояние устройства неизвестно");
    }
}

// The image kind picks which version to show; nullopt when the formatted version is empty, so
// callers add no line.
std::optional<TUpdateLine> FirmwareUpdater::CurrentVersionLine(const TUnitStatus& unit) const {
    const QString version =
        FormatVersion32(FHeader.IsBootloader() ? unit.blVersion : unit.fwVersion);
    if (version.isEmpty())
        return std::nullopt;
    return Info((FHeader.IsBootloader()
                     ? kvx::GetLangText("CurrentBootloaderVersion", "Текущая версия загрузчика")
                     : kvx::GetLangText("CurrentFirmwareVersion", "Текущая версия прошивки")) +
                QStringLiteral(": ") + version);
}

// Reached when the header gives version 0: with nothing to compare, callers return false rather
// than claim success.
void FirmwareUpdater::ReportNoVersion() {
    std::vector<TUpdateLine> lines;
    if (const auto current = CurrentVersionLine(FHost.Unit()))
        lines.push_back(*current);
    lines.push_back(Info(kvx::GetLangText(
        "ImageGivesNoVersion", "В файле прошивки версия не указана, сравнить не с чем")));
    Report(TUpdateStep::NoVersion, std::move(lines));
}

// Zero on either side means a version is unknown, and then no warning is given; e.g. image 5
// against running 7 gives true, but with fwCorrupted set it gives false.
bool FirmwareUpdater::NotNewerThanRunning() const {
    // A corrupted firmware is replaced whatever the image's version.
    return FHeader.version != 0 && FStart.fwVersion != 0 && !FStart.fwCorrupted &&
           FHeader.version <= FStart.fwVersion;
}

// For an application image the unit must run firmware of exactly the header's version. For a
// boot-loader image blVersion must match. Boot state is accepted only when the unit began in boot
// with no firmware version, since it then has nothing to start.
bool FirmwareUpdater::RunsImage() const {
    const TUnitStatus unit = FHost.Unit();
    if (!unit.connected)
        return false;
    if (!FHeader.IsBootloader())
        return unit.state == TSTATE_FIRM && unit.fwVersion == FHeader.version;
    // A unit without application firmware stays in its new boot loader.
    const bool noApplication = FStart.state == TSTATE_BOOT && FStart.fwVersion == 0;
    return unit.blVersion == FHeader.version &&
           (unit.state == TSTATE_FIRM || (noApplication && unit.state == TSTATE_BOOT));
}

// Forgetting earlier reconnections before sending makes only one caused by this command satisfy
// the wait. An explicit failure or other non-lost state skips the wait and returns false; the
// pause runs in every case.
bool FirmwareUpdater::RestartAndWait(const QString& command) {
    FHost.ResetReconnected();
    bool back = false;
    // A unit that went away instead of answering (it was restarting already) is waited for too.
    const TRecvState sent = Send(command, kRestartTimeout);
    if (sent == RECV_OK || UnitLost(sent))
        back = FHost.WaitReconnected(kReconnectTimeout);
    FHost.Pause(kAfterRestartPause);
    return back;
}

bool FirmwareUpdater::Run() {
    // Snapshot before anything is sent; later judgments compare against it, so it is never
    // refreshed.
    FStart = FHost.Unit();

    TUpdateReport opening;
    opening.step = TUpdateStep::Opening;
    opening.clear = true;
    for (const QString& line : FirmwareInfoLines(FHeader, FOptions.filePath, FOptions.fileSize))
        opening.lines.push_back({line, false});
    if (const auto current = CurrentVersionLine(FStart))
        opening.lines.push_back(*current);
    FReport(opening);

    // The image was checked against the unit connected when the file was opened; another one
    // may be connected now.
    if (!FirmwareSuitsUnit(FHeader, FStart.target)) {
        ReportError(TUpdateStep::OtherUnit,
                    kvx::GetLangText(
                        "FirmwareForOtherDevice",
                        "Файл прошивки проверялся для другого устройства, откройте его заново"));
        return false;
    }
    // Even with the option set, an image whose base is not kApplicationBase goes through the boot
    // loader.
    const bool viaSerialFlash = FOptions.viaSerialFlash && FHeader.base == kApplicationBase;
    // Said before the unit is touched, so that an unchanged version at the end is no surprise.
    if (viaSerialFlash && NotNewerThanRunning())
        Report(TUpdateStep::NotNewer,
               {Info(kvx::GetLangText("FirmwareNotNewer",
                                      "Версия прошивки в файле (%1) не новее текущей (%2)")
                         .arg(FormatVersion32(FHeader.version), FormatVersion32(FStart.fwVersion))),
                Info(kvx::GetLangText("SerialFlashTakesNewer",
                                      "Загрузчик устанавливает прошивку из Serial Flash, только "
                                      "если она новее по версии или дате сборки"))});
    // Checked after the NotNewer warning, which only informs and does not stop the update; neither
    // path starts unless "nop" is answered.
    if (Send(QStringLiteral("nop"), kNopTimeout) != RECV_OK) {
        ReportError(TUpdateStep::NotResponding,
                    kvx::GetLangText("DeviceNotResponding", "Устройство не отвечает"));
        return false;
    }
    if (viaSerialFlash)
        return SerialFlashPath();
    return BootLoaderPath();
}

bool FirmwareUpdater::SerialFlashPath() {
    Report(TUpdateStep::Erasing,
           {Info(kvx::GetLangText("ErasingFlash", "Стирание Flash") + "...")});
    // Erase failure is split like the writes below: a lost unit gets the staging report, any other
    // failure a plain error.
    const TRecvState erased =
        Send(QStringLiteral("sfer a=0 c=128 p=%1").arg(kFlashAccessCode), kEraseTimeout);
    if (erased != RECV_OK) {
        if (UnitLost(erased))
            ReportStagingLost();
        else
            ReportError(TUpdateStep::EraseFailed,
                        kvx::GetLangText("EraseFlashFailed", "Не удалось стереть Flash"));
        return false;
    }
    // Payload size from the header, excluding the header itself, which is written separately at
    // offset 0.
    const quint32 size = FHeader.size;
    TUpdateReport writing;
    writing.step = TUpdateStep::Writing;
    writing.lines = {Info(kvx::GetLangText("EraseFlashDone", "Стирание выполнено") + "..."),
                     Info(kvx::GetLangText("WritingFirmware", "Запись прошивки") + "...")};
    writing.scroll = true;
    writing.progressMax = size;
    FReport(writing);

    const QByteArray& data = FImage.Data();
    const QString writeFailed =
        kvx::GetLangText("UnableWriteFirmware", "Не удалось записать прошивку");
    // Blocks of at most kSerialFlashBlock; e.g. size 1300 sends 512, 512 and 276, with p reaching
    // 512, 1024 and 1300.
    for (quint32 p = 0; p < size;) {
        const quint32 n = std::min(kSerialFlashBlock, size - p);
        // Relies on the image data holding kFirmwareHeaderSize + size bytes; the payload starts
        // right after the header.
        const QByteArrayView block(data.constData() + kFirmwareHeaderSize + p, n);
        const TRecvState written =
            Send(SerialFlashWrite(kFirmwareHeaderSize + p, block), kWriteTimeout);
        // Any failure here leaves the header unwritten, which is why ReportStagingLost can say the
        // old firmware stays.
        if (written != RECV_OK) {
            if (UnitLost(written))
                ReportStagingLost();
            else
                ReportError(TUpdateStep::PayloadWriteFailed, writeFailed);
            return false;
        }
        p += n;
        Progress(p);
    }
    // The header goes last, so that a staging area cut short never carries a valid header; once
    // it is written, the boot loader takes the image whenever the unit starts.
    FHost.ResetReconnected();
    // The reconnection flag was cleared just before, so a reconnection caused by this write is
    // what FinishAfterCommitLost later waits for.
    const TRecvState committed = Send(
        SerialFlashWrite(0, QByteArrayView(data.constData(), kFirmwareHeaderSize)), kWriteTimeout);
    // Order matters: a lost unit is checked first, then a lost answer from a present unit, and
    // only then a plain failure.
    if (UnitLost(committed))
        return FinishAfterCommitLost();
    if (AnswerLost(committed)) {
        // The unit is there, but whether the header reached the flash only its next start tells:
        // a failure said now could be followed by the new firmware at the next power-on.
        Report(TUpdateStep::CommitAnswerLost,
               {Info(kvx::GetLangText("UpdateHeaderAnswerLost",
                                      "Ответ устройства на запись заголовка прошивки не получен")),
                Info(kvx::GetLangText("RestartDevice", "Перезапуск устройства") + "...")});
        // false: the header's write was not confirmed, so the staged image may or may not be
        // complete.
        return RestartAndJudgeStagedImage(false);
    }
    if (committed != RECV_OK) {
        ReportError(TUpdateStep::HeaderWriteFailed, writeFailed);
        return false;
    }
    Report(TUpdateStep::Written,
           {Info(kvx::GetLangText("WriteFirmwareDone", "Запись прошивки завершена") + "..."),
            Info(kvx::GetLangText("RestartDevice", "Перезапуск устройства") + "...")});
    // true: the unit confirmed the header, so the restart's outcome can be reported as definitely
    // staged.
    return RestartAndJudgeStagedImage(true);
}

bool FirmwareUpdater::RestartAndJudgeStagedImage(bool headerWritten) {
    // The unit's connection is checked even when it came back, since it may have gone again while
    // the boot loader works.
    const bool back = RestartAndWait(QStringLiteral("rst"));
    // Gone after the restart, or already during it: the boot loader may be programming the image.
    if (!FHost.Unit().connected) {
        ReportFinishLost();
        return false;
    }
    // Connected but no reconnection seen within the wait: the unit is told to power-cycle and
    // compare versions instead of being judged now.
    if (!back) {
        // The staged image waits for the unit's next start, which the fitter can bring about.
        Report(TUpdateStep::RestartAfterWriteFailed,
               {ErrorLine(
                    kvx::GetLangText("RestartDeviceFailed", "Не удалось перезапустить устройство")),
                headerWritten
                    ? Info(kvx::GetLangText("SerialFlashImageStaged",
                                            "Образ прошивки в Serial Flash записан полностью: "
                                            "устройство установит его при следующем запуске"))
                    : Info(kvx::GetLangText("SerialFlashImageMayBeStaged",
                                            "Образ прошивки в Serial Flash, возможно, записан "
                                            "полностью: тогда устройство установит его при "
                                            "следующем запуске")),
                Info(kvx::GetLangText("UpdatePowerCycleCompareVersion",
                                      "Отключите устройство и подключите его снова, нажмите «%1» "
                                      "и сверьте его версию с версией в файле")
                         .arg(kvx::GetLangText("CommonRefreshCaption", "Обновить")))});
        return false;
    }
    // Connected and back after the restart, so what it runs decides the result.
    return JudgeStagedImage();
}

bool FirmwareUpdater::FinishAfterCommitLost() {
    // The header may or may not have reached the flash before the unit went away, and a unit
    // whose power went with it has examined the staging area on its start: only the unit, once
    // back, can tell.
    Report(TUpdateStep::CommitLinkLost,
           {Info(kvx::GetLangText("UpdateLinkLostWaiting",
                                  "Связь с устройством прервалась, ожидание его подключения") +
                 "...")});
    // Not back within the wait, or back but not connected when identified, ends with the same
    // may-already-run report as a disconnect after restart.
    if (!FHost.WaitReconnected(kReconnectTimeout) || !FHost.Unit().connected) {
        ReportFinishLost();
        return false;
    }
    Report(TUpdateStep::CommitUnitBack,
           {Info(kvx::GetLangText("DeviceConnectedAgain", "Устройство подключено снова") + "...")});
    // Already running the image's version, which it did not run before, means it restarted on its
    // own and took the image: no further restart is needed.
    if (RunsStagedImage(FHost.Unit()))
        return JudgeStagedImage();
    // A unit that kept running while only its link was lost examines a staged image only when it
    // starts: restarted now, it tells whether the header was written, as the update's own
    // restart would have.
    Report(TUpdateStep::Restarting,
           {Info(kvx::GetLangText("RestartDevice", "Перезапуск устройства") + "...")});
    // false is passed because the header's write was never confirmed.
    return RestartAndJudgeStagedImage(false);
}

void FirmwareUpdater::ReportFinishLost() {
    Report(TUpdateStep::FinishDisconnected,
           {ErrorLine(kvx::GetLangText("UpdateFinishDisconnected",
                                       "Устройство отключено во время завершения обновления")),
            Info(kvx::GetLangText("UpdateMayRunNewFirmware",
                                  "Устройство может уже работать с новой прошивкой")),
            Info(kvx::GetLangText("UpdateReconnectCompareVersion",
                                  "Подключите устройство снова, нажмите «%1» и сверьте его версию "
                                  "с версией в файле")
                     .arg(kvx::GetLangText("CommonRefreshCaption", "Обновить")))});
}

// E.g. start version 3, image 4, unit now 4 gives true; with start version 4 it gives false, and
// JudgeStagedImage reports SameVersion instead.
bool FirmwareUpdater::RunsStagedImage(const TUnitStatus& unit) const {
    return unit.connected && unit.state == TSTATE_FIRM && FHeader.version != 0 &&
           unit.fwVersion == FHeader.version && unit.fwVersion != FStart.fwVersion;
}

// Tests run in order: no image version, an unchanged version, then the new version. Every other
// outcome, including a unit left in its boot loader, ends as FirmwareKept.
bool FirmwareUpdater::JudgeStagedImage() {
    const TUnitStatus unit = FHost.Unit();
    if (unit.state == TSTATE_FIRM) {
        if (FHeader.version == 0) {
            ReportNoVersion();
            return false;
        }
        // The boot loader may have taken a rebuild of the running version, or may have kept the
        // running firmware: the unit reports the same version either way.
        if (unit.fwVersion == FHeader.version && unit.fwVersion == FStart.fwVersion) {
            Report(TUpdateStep::SameVersion,
                   {Info(kvx::GetLangText("FirmwareSameVersion",
                                          "Устройство работает с прошивкой %1, как и до "
                                          "обновления: установлена ли прошивка из файла, "
                                          "определить нельзя")
                             .arg(FormatVersion32(unit.fwVersion)))});
            return false;
        }
        if (RunsStagedImage(unit)) {
            Report(TUpdateStep::SerialFlashDone,
                   {Info(kvx::GetLangText("UpdateFirmwareDone", "Обновление прошивки выполнено") +
                         "!")});
            return true;
        }
    }
    // UnitNowText re-reads the host status, so the parenthesis shows the state at report time.
    ReportError(TUpdateStep::FirmwareKept,
                kvx::GetLangText("FirmwareKept", "Устройство сохранило прежнюю прошивку") +
                    QStringLiteral(" (") + UnitNowText() + u')');
    return false;
}

void FirmwareUpdater::ReportStagingLost() {
    // The header goes last, so a transfer cut short leaves no valid image for the boot loader.
    Report(TUpdateStep::StagingDisconnected,
           {ErrorLine(kvx::GetLangText("SerialFlashDisconnected",
                                       "Устройство отключено во время записи прошивки в Serial "
                                       "Flash")),
            Info(kvx::GetLangText("SerialFlashImageIncomplete",
                                  "Образ прошивки в Serial Flash записан не полностью: "
                                  "устройство продолжит работать с прежней прошивкой")),
            Info(kvx::GetLangText("UpdateRepeat", "Повторите обновление"))});
}

// The first line is always the red disconnect error; the boot-mode line is added only for
// application images, and the retry advice always comes last.
void FirmwareUpdater::ReportDownloadLost() {
    std::vector<TUpdateLine> lines{ErrorLine(
        kvx::GetLangText("UpdateDisconnected", "Устройство отключено во время загрузки прошивки"))};
    // The boot loader writes an application image over the firmware it replaces, which is then
    // gone; a boot loader image cannot replace the running one before it is whole, so the old
    // one and the firmware stay.
    if (!FHeader.IsBootloader())
        lines.push_back(
            Info(kvx::GetLangText("UpdateStartsInBootMode",
                                  "До завершения обновления устройство будет запускаться в режиме "
                                  "загрузчика")));
    // The download needs nothing but the boot loader, so it can be run again from there.
    lines.push_back(
        Info(kvx::GetLangText("UpdateRepeatSameFile", "Повторите обновление с тем же файлом")));
    Report(TUpdateStep::DownloadDisconnected, std::move(lines));
}

void FirmwareUpdater::ReportDoneAnswerLost() {
    // The unit may have programmed the image before its answer was lost. What to do depends on
    // where the unit is, as its finished identification tells: one that went away comes back by
    // itself; one that sits in its boot loader, perhaps still writing its flash, stays there
    // until it is restarted; one that already came back running its firmware need only be
    // compared with the file.
    const TUnitStatus unit = FHost.Unit();
    // Fetched once, since two of the three branches below name the refresh button.
    const QString refresh = kvx::GetLangText("CommonRefreshCaption", "Обновить");
    std::vector<TUpdateLine> lines{ErrorLine(kvx::GetLangText(
        "UpdateDoneAnswerLost", "Ответ устройства на завершение обновления не получен"))};
    // Branches follow the unit's state: disconnected, connected but not in firmware, or already
    // back running firmware.
    if (!unit.connected) {
        lines.push_back(Info(kvx::GetLangText("UpdateMayBeApplied",
                                              "Обновление могло быть выполнено, а могло и нет: "
                                              "дождитесь, пока устройство подключится снова, "
                                              "нажмите «%1» и сверьте его версию с версией в "
                                              "файле")
                                 .arg(refresh)));
    } else if (unit.state != TSTATE_FIRM) {
        lines.push_back(Info(kvx::GetLangText("UpdateMayBeAppliedRestart",
                                              "Обновление могло быть выполнено, а могло и нет: "
                                              "подождите, перезапустите устройство, нажмите «%1» "
                                              "и сверьте его версию с версией в файле")
                                 .arg(refresh)));
    } else {
        lines.push_back(Info(kvx::GetLangText("UpdateMayBeAppliedRestarted",
                                              "Обновление могло быть выполнено, а могло и нет: "
                                              "устройство уже перезапустилось, сверьте его "
                                              "версию с версией в файле")));
        // Only the running-firmware branch adds the current version, since only there is it worth
        // comparing with the file.
        if (const auto current = CurrentVersionLine(unit))
            lines.push_back(*current);
    }
    Report(TUpdateStep::DoneAnswerLost, std::move(lines));
}

bool FirmwareUpdater::BootLoaderPath() {
    const QString restartFailed =
        kvx::GetLangText("RestartDeviceFailed", "Не удалось перезапустить устройство");
    // A unit already in its boot loader skips the restart into boot.
    if (FHost.Unit().state != TSTATE_BOOT) {
        Report(
            TUpdateStep::RestartingIntoBoot,
            {Info(kvx::GetLangText("RestartBootMode", "Перезапуск устройства в режиме загрузчика") +
                  "...")});
        const bool back = RestartAndWait(QStringLiteral("rst m=boot"));
        const TUnitStatus unit = FHost.Unit();
        // Coming back is not enough: the unit must be connected and identified as in boot,
        // otherwise nothing is downloaded.
        if (!back || !unit.connected || unit.state != TSTATE_BOOT) {
            ReportError(
                TUpdateStep::EnterBootFailed,
                kvx::GetLangText("EnterBootModeFailed", "Не удалось войти в режим загрузчика"));
            return false;
        }
    }
    const quint32 size = FHeader.size;
    TUpdateReport inBoot;
    inBoot.step = TUpdateStep::InBootLoader;
    inBoot.lines = {
        Info(kvx::GetLangText("DeviceInBootMode", "Устройство в режиме загрузчика") + "...")};
    inBoot.scroll = true;
    inBoot.progressMax = size;
    FReport(inBoot);

    // A failed init is shown with the unit's answer, and nothing has been downloaded yet.
    if (Send(QStringLiteral("fwupd op=init"), kInitTimeout) != RECV_OK) {
        ReportError(TUpdateStep::InitFailed,
                    kvx::GetLangText("UpdateInitializationFailed",
                                     "Не удалось инициализировать обновление"),
                    "!", true);
        return false;
    }
    const QString updateFailed =
        kvx::GetLangText("UnableUpdateFirmware", "Не удалось обновить прошивку");
    const QByteArray& data = FImage.Data();
    // The header goes first and alone, before any block, because downloads carry no address.
    const TRecvState headerSent = Send(
        Download(QByteArrayView(data.constData(), kFirmwareHeaderSize)), kHeaderDownloadTimeout);
    if (headerSent != RECV_OK) {
        if (UnitLost(headerSent))
            ReportDownloadLost();
        else
            ReportError(TUpdateStep::HeaderDownloadFailed, updateFailed, "!", true);
        return false;
    }
    if (!FAnswer.isEmpty())
        ReportAnswer(TUpdateStep::HeaderDownloadLines);
    // Blocks of at most kBootLoaderBlock; e.g. size 2500 sends 1024, 1024 and 452, with any answer
    // lines reported after each.
    for (quint32 p = 0; p < size;) {
        const quint32 n = std::min(kBootLoaderBlock, size - p);
        const TRecvState blockSent =
            Send(Download(QByteArrayView(data.constData() + kFirmwareHeaderSize + p, n)),
                 kBlockDownloadTimeout);
        if (blockSent != RECV_OK) {
            if (UnitLost(blockSent))
                ReportDownloadLost();
            else
                ReportError(TUpdateStep::BlockDownloadFailed, updateFailed, "!!", true);
            return false;
        }
        p += n;
        Progress(p);
        if (!FAnswer.isEmpty())
            ReportAnswer(TUpdateStep::BlockDownloadLines);
    }
    // Cleared before "done" so that a restart triggered by it is the reconnection waited for
    // below.
    FHost.ResetReconnected();
    const TRecvState done = Send(QStringLiteral("fwupd op=done"), kDoneTimeout);
    // A lost answer is handled before a plain failure, because the unit may have programmed the
    // image anyway.
    if (AnswerLost(done)) {
        ReportDoneAnswerLost();
        return false;
    }
    if (done != RECV_OK) {
        ReportError(TUpdateStep::DoneFailed, updateFailed, "!!!", true);
        return false;
    }
    if (!FAnswer.isEmpty())
        ReportAnswer(TUpdateStep::DoneLines);

    // The pause runs before any state is read, whatever happened to "done".
    FHost.Pause(kAfterRestartPause);
    // A boot-loader image must bring the unit back; for an application image the wait happens only
    // if the unit is gone, and its result is not checked here because the checks below judge the
    // state.
    if (FHeader.IsBootloader()) {
        if (!FHost.WaitReconnected(kReconnectTimeout) || !FHost.Unit().connected) {
            ReportError(TUpdateStep::NoReconnectionAfterDone, restartFailed);
            return false;
        }
    } else if (!FHost.Unit().connected) {
        // The unit started the new firmware by itself: wait for it to come back before judging.
        FHost.WaitReconnected(kReconnectTimeout);
    }

    // A unit still connected but not running firmware is restarted once more with a plain "rst".
    TUnitStatus unit = FHost.Unit();
    if (unit.connected && unit.state != TSTATE_FIRM) {
        Report(TUpdateStep::Restarting,
               {Info(kvx::GetLangText("RestartDevice", "Перезапуск устройства") + "...")});
        if (!RestartAndWait(QStringLiteral("rst")) || !FHost.Unit().connected) {
            ReportError(TUpdateStep::FinalRestartFailed, restartFailed);
            return false;
        }
        unit = FHost.Unit();
        // Mirrors RunsImage: a unit that began in boot with no firmware may stay in boot after a
        // boot-loader update.
        const bool noApplication =
            FStart.state == TSTATE_BOOT && FStart.fwVersion == 0 && FHeader.IsBootloader();
        if (unit.state != TSTATE_FIRM && !noApplication) {
            ReportError(TUpdateStep::FinalRestartFailed, restartFailed);
            return false;
        }
    }
    // Only a connected unit gets the no-version report; a disconnected one falls through to
    // RunsImage, which fails and reports NotConfirmed.
    if (FHeader.version == 0 && FHost.Unit().connected) {
        ReportNoVersion();
        return false;
    }
    // The final proof is the unit running the image's version; UnitNowText explains what it runs
    // otherwise.
    if (!RunsImage()) {
        ReportError(
            TUpdateStep::NotConfirmed,
            kvx::GetLangText("UpdateNotConfirmed", "Устройство не подтвердило новую прошивку") +
                QStringLiteral(" (") + UnitNowText() + u')');
        return false;
    }
    // The success line names the boot loader or the firmware by the image kind.
    Report(
        TUpdateStep::BootLoaderPathDone,
        {Info(
            FHeader.IsBootloader()
                ? kvx::GetLangText("UpdateBootloaderDone", "Обновление загрузчика выполнено") + "!"
                : kvx::GetLangText("UpdateFirmwareDone", "Обновление прошивки выполнено") + "!")});
    return true;
}

}  // namespace kvx
