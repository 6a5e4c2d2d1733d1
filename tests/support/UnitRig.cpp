#include "support/UnitRig.h"

#include "app/MainForm.h"
#include "support/Worker.h"

namespace kvxtest {

struct UnitRig::Unit {
    int firstNode = 0;
    QString busPath;
    std::unique_ptr<kvxemu::Emulator> emu;

    QString CommandName() const { return QStringLiteral("ttyACM%1").arg(firstNode); }
    QString LogName() const { return QStringLiteral("ttyACM%1").arg(firstNode + 1); }
};

UnitRig::UnitRig() : source(std::make_shared<kvx::FixedDeviceSource>()) {}

UnitRig::~UnitRig() {
    // The emulators go first: their hooks use the source.
    units_.clear();
}

kvxemu::Emulator& UnitRig::Plug(int firstNode, const QString& busPath) {
    return Plug(firstNode, busPath, kvxemu::UnitModel{});
}

kvxemu::Emulator& UnitRig::Plug(int firstNode, const QString& busPath, kvxemu::UnitModel unit) {
    auto entry = std::make_unique<Unit>();
    entry->firstNode = firstNode;
    entry->busPath = busPath.isEmpty() ? QStringLiteral("1-%1").arg(firstNode + 1) : busPath;
    kvxemu::Emulator::Options options;
    options.unit = std::move(unit);
    entry->emu = std::make_unique<kvxemu::Emulator>(std::move(options));
    Unit& plugged = *entry;
    units_.push_back(std::move(entry));

    SetPaths(plugged);
    auto all = source->Records();
    const auto records = Records(plugged);
    all.insert(all.end(), records.begin(), records.end());
    source->SetRecords(all);

    plugged.emu->SetHooks({
        .vanished =
            [this, &plugged] {
                source->Remove({plugged.CommandName(), plugged.LogName()});
            },
        .reappeared =
            [this, &plugged] {
                // A unit that comes back may get other pseudo-terminals; the system gives it
                // its old names.
                SetPaths(plugged);
                source->Arrive(Records(plugged));
            },
    });
    return *plugged.emu;
}

std::vector<kvx::TDeviceRecord> UnitRig::Records(const Unit& unit) {
    return kvx::FixedDeviceSource::UnitRecords(unit.firstNode, unit.busPath,
                                               QStringLiteral("KVX%1").arg(unit.firstNode));
}

void UnitRig::SetPaths(const Unit& unit) {
    source->SetDevicePath(unit.CommandName(), QString::fromStdString(unit.emu->CommandPortPath()));
    source->SetDevicePath(unit.LogName(), QString::fromStdString(unit.emu->LogPortPath()));
}

std::unique_ptr<TMainForm> UnitRig::MakeForm() const {
    auto form = std::make_unique<TMainForm>();
    form->SetDeviceSource(source);
    form->FormCreate();
    return form;
}

bool WaitSettled(const TMainForm& form, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return !form.FConnecting && !form.FUILocked; }, timeout);
}

bool WaitIdentified(const TMainForm& form, std::chrono::milliseconds timeout) {
    return WaitSettled(form, timeout) && form.FConnected;
}

}  // namespace kvxtest
