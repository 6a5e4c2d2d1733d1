// The firmware update group "gboxFWUpdate" of the common page: opening and checking an image
// file, and starting the update, whose steps the service log pane shows.
#include <QCheckBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include <functional>
#include <optional>
#include <thread>

#include "app/MainForm.h"
#include "app/UnlockForWait.h"
#include "link/HangUp.h"
#include "services/FirmwareImage.h"
#include "services/FirmwareLog.h"
#include "services/FirmwareUpdater.h"
#include "services/FirmwareWindowReport.h"
#include "services/ServiceLogPane.h"
#include "text/LangText.h"
#include "ui/ActionWidgets.h"
#include "ui/GroupBox.h"

using kvx::TextRole;

namespace {

// The updater's view of the window: the window's command channel, the identity that its
// identification keeps, and the automatic reconnection's event.
class WindowUpdateHost : public kvx::FirmwareUpdateHost {
public:
    explicit WindowUpdateHost(TMainForm& form) : form_(form) {}

    kvx::CommandChannel& Channel() override { return form_; }

    kvx::TUnitStatus Unit() override {
        // The identity fields belong to a running identification until it ends (a returning
        // unit is being identified while the update goes on): what the update decides on comes
        // only from a finished one. The check and the read are one step on the UI thread, where
        // no identification can start meanwhile.
        for (;;) {
            while (form_.FIdentifying)
                std::this_thread::sleep_for(kIdentificationPoll);
            if (const std::optional<kvx::TUnitStatus> unit =
                    form_.Synchronize([this] { return FinishedIdentity(); }))
                return *unit;
        }
    }

    void ResetReconnected() override { form_.FConnectEvent.Reset(); }

    bool WaitReconnected(int timeoutMs) override {
        // Identification of the reconnection may need the lock meanwhile.
        bool back = false;
        {
            const kvx::TUnlockForWait unlocked(form_.FCommLock);
            back = form_.FConnectEvent.WaitFor(timeoutMs);
        }
        // That identification let the terminal echo again.
        form_.FTermLogSuspend = true;
        return back;
    }

    void Pause(int ms) override { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

private:
    static constexpr std::chrono::milliseconds kIdentificationPoll{10};

    // UI thread: the unit as the last identification left it, or nothing while one runs.
    std::optional<kvx::TUnitStatus> FinishedIdentity() const {
        if (form_.FIdentifying)
            return std::nullopt;
        kvx::TUnitStatus unit;
        // A port whose unit went away counts as lost before the window has handled its loss.
        unit.connected = form_.FConnected && form_.ComPort1->isOpen() &&
                         !kvx::HasHungUp(static_cast<int>(form_.ComPort1->handle()));
        unit.state = form_.FDevState;
        unit.blVersion = form_.FBLVersion;
        unit.fwVersion = form_.FFWVersion;
        unit.fwCorrupted = form_.FFWCorrupted;
        unit.target = {form_.FHWID, form_.FHWVersion, form_.FUID};
        return unit;
    }

    TMainForm& form_;
};

}  // namespace

void TMainForm::BuildFirmwareGroup(QWidget* parent) {
    auto& part = FFirmware;
    part.gboxFWUpdate = new kvx::GroupBox(parent);
    part.gboxFWUpdate->setObjectName(QStringLiteral("gboxFWUpdate"));
    auto* layout = new QVBoxLayout(part.gboxFWUpdate);
    const auto button = [&](QToolButton*& field, const char* name, QAction* action) {
        field = new kvx::ActionButton(part.gboxFWUpdate, name, action);
        field->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        layout->addWidget(field);
    };
    button(part.btnOpenFirmware, "btnOpenFirmware", ActionOpenFirmware);
    button(part.btnUpdateFirmware, "btnUpdateFirmware", ActionUpdateFirmware);
    cbUpdateMethodOTA = new QCheckBox(part.gboxFWUpdate);
    cbUpdateMethodOTA->setObjectName(QStringLiteral("cbUpdateMethodOTA"));
    layout->addWidget(cbUpdateMethodOTA);
    layout->addStretch(1);

    FTexts.insert(
        FTexts.end(),
        {
            {part.gboxFWUpdate, TextRole::Caption, "TabCommonGBoxFWUpdate", "Обновление прошивки:"},
            {cbUpdateMethodOTA, TextRole::Caption, "UpdateViaSerialFlashCaption",
             "Записать в Serial Flash"},
            {cbUpdateMethodOTA, TextRole::Hint, "UpdateViaSerialFlashHint",
             "Прошивка записывается во внешнюю Flash; загрузчик устанавливает её при "
             "запуске устройства, если она новее текущей по версии или дате сборки "
             "либо текущая прошивка повреждена"},
        });
    connect(ActionOpenFirmware, &QAction::triggered, this, &TMainForm::ActionOpenFirmwareExecute);
    connect(ActionUpdateFirmware, &QAction::triggered, this,
            &TMainForm::ActionUpdateFirmwareExecute);
}

void TMainForm::ActionOpenFirmwareExecute() {
    if (!FConnected || FUILocked)
        return;
    LockUI(true);
    StopUnLockUITimer();
    auto& part = FFirmware;

    OpenDialog1.Filter =
        QStringLiteral("%1 (*.fwu)|*.fwu|%2 (*.*)|*.*")
            .arg(kvx::GetLangText(QStringLiteral("FirmwareFile"), QStringLiteral("Файл прошивки")),
                 kvx::GetLangText(QStringLiteral("AllFiles"), QStringLiteral("Все файлы")));
    OpenDialog1.DefaultExt = QStringLiteral("fwu");
    OpenDialog1.FilterIndex = 0;
    OpenDialog1.FileName = part.FFWFile;
    if (!OpenDialog1.Execute(this) || !QFileInfo::exists(OpenDialog1.FileName)) {
        LockUI(false);
        return;
    }
    part.FFWFile = OpenDialog1.FileName;
    // The unit came back while the dialog was open and its identification still fills in the
    // identity the file is checked against: the identification loads the file at its end (its
    // hand-over, which clears FConnecting; a worker past it writes no identity any more).
    part.FFWLoadPending = FConnecting;
    if (!part.FFWLoadPending)
        LoadFirmwareFile();
    LockUI(false);
}

void TMainForm::LoadFirmwareFile() {
    auto& part = FFirmware;
    const auto writeLines = [this](const QStringList& lines, const QColor& colour) {
        for (const QString& line : lines)
            reUpdateLog->AddLine(line, colour);
    };
    try {
        reUpdateLog->ClearLines();
        part.FFWFileSize = 0;
        const kvx::TFirmwareLoadResult result =
            kvx::FirmwareImage::Load(part.FFWFile, {FHWID, FHWVersion, FUID});
        if (result.image) {
            part.FFWData = result.image->Data();
            writeLines(
                kvx::FirmwareInfoLines(result.image->Header(), part.FFWFile, result.fileSize),
                FBlueColor);
            part.FFWBase = result.image->Header().base;
            part.FFWFileSize = qint32(result.fileSize);
        } else {
            const bool unexpected = result.error == kvx::TFirmwareLoadError::Unexpected;
            writeLines({kvx::FirmwareLoadErrorText(result.error) + u':',
                        QStringLiteral("    ") + (unexpected ? result.detail : part.FFWFile)},
                       kvx::kPaneRed);
            if (unexpected)
                part.FFWFile.clear();
        }
    } catch (const std::exception& e) {
        qCWarning(kvx::lcFirmware) << "opening the firmware file failed:" << e.what();
        part.FFWFile.clear();
        part.FFWFileSize = 0;
        writeLines({kvx::FirmwareLoadErrorText(kvx::TFirmwareLoadError::Unexpected) + u':',
                    QStringLiteral("    ") + QString::fromLocal8Bit(e.what())},
                   kvx::kPaneRed);
    } catch (...) {
        qCWarning(kvx::lcFirmware) << "opening the firmware file failed unexpectedly";
        part.FFWFile.clear();
        part.FFWFileSize = 0;
    }
    if (part.FFWFileSize == 0)
        part.FFWData.clear();
    reUpdateLog->ScrollToEnd();
}

namespace {

// The update's worker body: the report steps go to the service log pane, the progress to the
// gauge, both on the UI thread; a successful update drops the held image.
void RunFirmwareUpdate(TMainForm& form, const kvx::FirmwareImage& image,
                       const kvx::FirmwareUpdater::Options& options) {
    WindowUpdateHost host(form);
    kvx::FirmwareWindowReport report(form);
    kvx::FirmwareUpdater updater(image, options, host, std::ref(report));
    if (updater.Run())
        form.Synchronize([&form] { form.FFirmware.FFWData.clear(); });
}

}  // namespace

void TMainForm::ActionUpdateFirmwareExecute() {
    auto& part = FFirmware;
    if (!FConnected || FUILocked || part.FFWData.size() <= int(kvx::kFirmwareHeaderSize))
        return;
    const std::optional<kvx::FirmwareImage> image = kvx::FirmwareImage::FromData(part.FFWData);
    if (!image)
        return;
    part.FUpdOTA = cbUpdateMethodOTA->isChecked();
    const kvx::FirmwareUpdater::Options options{part.FUpdOTA, part.FFWFile, part.FFWFileSize};
    StartDeviceOperation(
        {false, true, false,
         [this, image = *image, options] { RunFirmwareUpdate(*this, image, options); },
         ActionUpdateFirmware});
}
