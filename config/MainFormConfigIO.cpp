// The main window's configuration read and write, and its configuration files: thin callers of
// the sequences in DeviceConfig and the reader and writer in ConfigFile.
#include <functional>

#include "app/MainForm.h"
#include "config/ConfigFile.h"
#include "config/ConfigIOMessages.h"
#include "config/ConfigLog.h"
#include "config/DeviceConfig.h"
#include "storage/Folders.h"

namespace {

const QString kConfigFilter = QStringLiteral("KVX config (*.kvxx)|*.kvxx");
const QString kConfigExt = QStringLiteral("kvxx");

using TRunResult = kvx::TSequenceOutcome;

// Runs a sequence under the command lock with the terminal echo off.
TRunResult RunSequence(TMainForm& form, const std::function<bool(kvx::CommandChannel&)>& sequence) {
    std::lock_guard comm(form.FCommLock);
    form.FTermLogSuspend = true;
    const TRunResult result = kvx::RunConfigSequence(form, sequence, form.FConfig.FIOError);
    form.FTermLogSuspend = false;
    return result;
}

TRunResult RunRead(TMainForm& form, kvx::TConfigData& config) {
    return RunSequence(form, [&](kvx::CommandChannel& channel) {
        return kvx::ReadDeviceConfig(channel, config, form.FConfig.FIOError,
                                     form.FConfig.FSkippedParamList,
                                     [&](int position) { form.SetProgress(position); });
    });
}

TRunResult RunWrite(TMainForm& form, const kvx::TConfigData& config) {
    return RunSequence(form, [&](kvx::CommandChannel& channel) {
        return kvx::WriteDeviceConfig(channel, config, form.FConfig.FIOError,
                                      form.FConfig.FSkippedParamList,
                                      [&](int position) { form.SetProgress(position); });
    });
}

void LogSkipped(TMainForm& form) {
    for (const QString& line : kvx::SkippedParamLines(form.FConfig.FSkippedParamList))
        form.Log(line);
    form.FConfig.FSkippedParamList.clear();
}

// The failure step: one log line, then the box; the worker waits until it is closed.
void ReportFailure(TMainForm& form, kvx::TConfigIO io, const TRunResult& result) {
    const kvx::TConfigIOMessage message =
        result.broken.isEmpty()
            ? kvx::ConfigIOFailureMessage(io, form.FConfig.FIOError, result.last, result.paramsSet)
            : kvx::ConfigIOBrokenMessage(io, result.broken);
    form.Synchronize([&] {
        form.LogError(message.logLine);
        form.MsgError(message.boxText);
    });
}

// A file action: the interface stays locked while its dialog is open; an error ends it.
template <class Body>
void RunFileAction(TMainForm& form, const char* what, Body body) {
    if (form.FUILocked)
        return;
    form.LockUI(true);
    form.StopUnLockUITimer();
    try {
        body();
    } catch (const std::exception& error) {
        qCWarning(lcConfig) << "configuration" << what << "ended:" << error.what();
    } catch (...) {
        qCWarning(lcConfig) << "configuration" << what << "ended by an unknown error";
    }
    form.LockUI(false);
}

// Starts a Read or a Write on the scratch copy of the working record: the progress panel, the
// sequence, then `done` after success or the failure step.
template <class Run, class Done>
void StartConfigSequence(TMainForm& form, kvx::TConfigIO io, int progressMax, Run run, Done done) {
    form.FConfig.FConfigDataTmp = form.FConfig.FConfigData;
    form.StartDeviceOperation(
        {.needsFirmware = true,
         .keepLocked = true,
         .run =
             [&form, io, progressMax, run, done] {
                 form.SetupProgressBar(progressMax);
                 const TRunResult result = run();
                 if (result.ok)
                     done();
                 else
                     ReportFailure(form, io, result);
             },
         .action = io == kvx::TConfigIO::Read ? form.ActionRead : form.ActionWrite});
}

bool MayStartDeviceOperation(const TMainForm& form) {
    return form.FConnected && !form.FUILocked && form.FDevState == kvx::TSTATE_FIRM;
}

}  // namespace

bool TMainForm::ReadDeviceConfig(kvx::TConfigData& Config) {
    return RunRead(*this, Config).ok;
}

bool TMainForm::WriteDeviceConfig(const kvx::TConfigData& Config) {
    return RunWrite(*this, Config).ok;
}

void TMainForm::ActionReadExecute() {
    if (!MayStartDeviceOperation(*this))
        return;
    StartConfigSequence(
        *this, kvx::TConfigIO::Read, kvx::kReadProgressMax,
        [this] { return RunRead(*this, FConfig.FConfigDataTmp); },
        [this] {
            Synchronize([this] {
                // The values read become the working record only when the editor takes them.
                if (ConfigToControls(FConfig.FConfigDataTmp))
                    FConfig.FConfigData = FConfig.FConfigDataTmp;
                else
                    ConfigToControls(FConfig.FConfigData);
                LogSkipped(*this);
            });
        });
}

void TMainForm::ActionWriteExecute() {
    if (!MayStartDeviceOperation(*this) || !ControlsToConfig(FConfig.FConfigData))
        return;
    StartConfigSequence(
        *this, kvx::TConfigIO::Write, kvx::kWriteProgressMax,
        [this] { return RunWrite(*this, FConfig.FConfigDataTmp); }, [this] { LogSkipped(*this); });
}

void TMainForm::LoadDefaultConfig() {
    kvx::LoadDefaultConfig(FConfig.FConfigData, kvx::ProgramFolder());
}

void TMainForm::ActionLoadExecute() {
    RunFileAction(*this, "load", [this] {
        OpenDialog1.Filter = kConfigFilter;
        OpenDialog1.DefaultExt = kConfigExt;
        OpenDialog1.FilterIndex = 0;
        if (!OpenDialog1.Execute(this))
            return;
        FConfig.FConfigDataTmp = FConfig.FConfigData;
        kvx::TConfigLoadError error;
        if (!kvx::LoadConfigFromFile(OpenDialog1.FileName, FConfig.FConfigDataTmp, &error)) {
            // Said, so that nobody takes the editor's values for the file's and writes them.
            const kvx::TConfigIOMessage message =
                kvx::ConfigLoadFailureMessage(OpenDialog1.FileName, error);
            LogError(message.logLine);
            MsgError(message.boxText);
            return;
        }
        if (ConfigToControls(FConfig.FConfigDataTmp))
            FConfig.FConfigData = FConfig.FConfigDataTmp;
        else
            ConfigToControls(FConfig.FConfigData);
    });
}

void TMainForm::ActionSaveExecute() {
    RunFileAction(*this, "save", [this] {
        SaveDialog1.Filter = kConfigFilter;
        SaveDialog1.DefaultExt = kConfigExt;
        SaveDialog1.FilterIndex = 0;
        SaveDialog1.FileName.clear();
        if (!SaveDialog1.Execute(this) || !ControlsToConfig(FConfig.FConfigData))
            return;
        QString reason;
        if (!kvx::SaveConfigToFile(SaveDialog1.FileName, FConfig.FConfigData, &reason)) {
            // The old file, if any, is still whole; the user learns the new one is not there.
            const QString text = QStringLiteral("%1: %2").arg(SaveDialog1.FileName, reason);
            LogError(text);
            MsgError(text);
        }
    });
}
