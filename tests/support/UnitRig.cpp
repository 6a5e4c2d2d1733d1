/*
 * Plugs emulators into a FixedDeviceSource and keeps the source in step as they vanish and come
 * back. Plug registers a unit's two port names with the emulator's pseudo-terminals, appends its
 * records, and installs hooks. The vanish hook removes the unit's current names. The return hook
 * takes the place that MoveOnReturn left, if any, points the names at the emulator's new ports,
 * and reports the records as arrived. Each Unit's lock guards place and returnPlace, which the
 * emulator's thread and the test's thread both touch.
 */
#include "support/UnitRig.h"

#include <mutex>
#include <optional>
#include <utility>

#include "app/MainForm.h"
#include "support/Worker.h"

namespace kvxtest {

namespace {

// Where a unit sits on the machine: its port names, its socket, its serial number.
struct Place {
    int firstNode = 0;
    QString busPath;
    QString usbSerial;

    // Example: firstNode 2 gives ttyACM2 for commands and ttyACM3 for the log.
    QString CommandName() const { return QStringLiteral("ttyACM%1").arg(firstNode); }
    QString LogName() const { return QStringLiteral("ttyACM%1").arg(firstNode + 1); }
};

}  // namespace

struct UnitRig::Unit {
    std::unique_ptr<kvxemu::Emulator> emu;
    // The hooks run on the emulator's thread, the test moves the unit on its own.
    std::mutex lock;
    Place place;
    std::optional<Place> returnPlace;

    Place Current() {
        std::lock_guard guard(lock);
        return place;
    }
    // The unit came back: where it is now.
    Place Return() {
        std::lock_guard guard(lock);
        if (returnPlace)
            place = *std::exchange(returnPlace, std::nullopt);
        return place;
    }
};

UnitRig::UnitRig() : source(std::make_shared<kvx::FixedDeviceSource>()) {}

UnitRig::~UnitRig() {
    // The emulators go first: their hooks use the source.
    units_.clear();
}

kvxemu::Emulator& UnitRig::Plug(int firstNode, const QString& busPath) {
    return Plug(firstNode, busPath, kvxemu::UnitModel{});
}

kvxemu::Emulator& UnitRig::Plug(int firstNode, const QString& busPath, kvxemu::UnitModel unit,
                                const QString& usbSerial) {
    auto entry = std::make_unique<Unit>();
    // Example: firstNode 0 with both strings empty gives bus path 1-1 and serial number KVX0.
    entry->place = {firstNode,
                    busPath.isEmpty() ? QStringLiteral("1-%1").arg(firstNode + 1) : busPath,
                    usbSerial.isEmpty() ? QStringLiteral("KVX%1").arg(firstNode) : usbSerial};
    kvxemu::Emulator::Options options;
    options.unit = std::move(unit);
    entry->emu = std::make_unique<kvxemu::Emulator>(std::move(options));
    // The reference stays valid after the move below, because only the unique_ptr moves, not the
    // Unit; the hooks capture this reference.
    Unit& plugged = *entry;
    units_.push_back(std::move(entry));

    const auto setPaths = [this, &plugged](const Place& place) {
        source->SetDevicePath(place.CommandName(),
                              QString::fromStdString(plugged.emu->CommandPortPath()));
        source->SetDevicePath(place.LogName(), QString::fromStdString(plugged.emu->LogPortPath()));
    };
    const auto records = [](const Place& place) {
        return kvx::FixedDeviceSource::UnitRecords(place.firstNode, place.busPath, place.usbSerial);
    };
    setPaths(plugged.place);
    // Records already in the source are kept, and this unit's records follow them.
    auto all = source->Records();
    const auto mine = records(plugged.place);
    all.insert(all.end(), mine.begin(), mine.end());
    source->SetRecords(all);

    plugged.emu->SetHooks({
        .vanished =
            [this, &plugged] {
                const Place place = plugged.Current();
                source->Remove({place.CommandName(), place.LogName()});
            },
        .reappeared =
            [this, &plugged, setPaths, records] {
                // A unit that comes back gets other pseudo-terminals; the system gives it its
                // old names unless the test moved it.
                const Place place = plugged.Return();
                setPaths(place);
                source->Arrive(records(place));
            },
    });
    return *plugged.emu;
}

void UnitRig::MoveOnReturn(const kvxemu::Emulator& emu, int firstNode, const QString& busPath) {
    // An emulator not plugged into this rig matches no unit and is ignored.
    for (const auto& unit : units_) {
        if (unit->emu.get() != &emu)
            continue;
        std::lock_guard guard(unit->lock);
        // Building on an earlier pending place lets calls combine: a bus path set by a first call
        // survives a second call that gives none.
        Place next = unit->returnPlace.value_or(unit->place);
        next.firstNode = firstNode;
        if (!busPath.isEmpty())
            next.busPath = busPath;
        unit->returnPlace = next;
    }
}

std::unique_ptr<TMainForm> UnitRig::MakeForm() const {
    auto form = std::make_unique<TMainForm>();
    // The source is set before FormCreate, so the window is created with this rig's ports.
    form->SetDeviceSource(source);
    form->FormCreate();
    return form;
}

bool WaitSettled(const TMainForm& form, std::chrono::milliseconds timeout) {
    return PumpUntil([&] { return !form.FConnecting && !form.FUILocked; }, timeout);
}

bool WaitIdentified(const TMainForm& form, std::chrono::milliseconds timeout) {
    // FConnected is read only after the form has settled, so a time-out and a failed connection
    // both give false.
    return WaitSettled(form, timeout) && form.FConnected;
}

}  // namespace kvxtest
