/*
 * Serves a list of device records and a port-name-to-path map, both guarded by one mutex, as the
 * machine's serial ports. Arrive and Remove edit the list under the lock, then call Notify, which
 * emits at once on this object's thread and otherwise hands the emission to PostToThread. Whether
 * notifications are on is checked when the emission runs.
 */
#include "link/FixedDeviceSource.h"

#include <QMetaObject>
#include <QThread>
#include <algorithm>
#include <utility>

#include "ui/UiThread.h"

namespace kvx {

std::vector<TDeviceRecord> FixedDeviceSource::UnitRecords(int firstNode, const QString& busPath,
                                                          const QString& serial) {
    // The instance id ends in the serial, or in the bus path when the serial is empty: serial ""
    // and bus "1-1.4" give an id ending in "\1-1.4".
    const QString key = serial.isEmpty() ? busPath : serial;
    const auto port = [&](int node, int mi) {
        const QString name = QStringLiteral("ttyACM%1").arg(node);
        TDeviceRecord record;
        record.InstanceId =
            QStringLiteral("USB\\VID_C251&PID_1C05&MI_%1\\").arg(mi, 2, 10, QChar(u'0')) + key;
        record.PortName = name;
        record.FriendlyName = QStringLiteral("KVX7 (%1)").arg(name);
        record.Location = busPath;
        record.ParentLocation = busPath;
        record.Manufacturer = QStringLiteral("Ulmora");
        record.Product = QStringLiteral("KVX7");
        record.Driver = QStringLiteral("cdc_acm");
        return record;
    };
    // firstNode 0 gives ttyACM0 with MI_00 and ttyACM1 with MI_02, both with the bus path as
    // Location and ParentLocation.
    return {port(firstNode, 0), port(firstNode + 1, 2)};
}

void FixedDeviceSource::SetRecords(std::vector<TDeviceRecord> records) {
    const std::lock_guard lock(mutex_);
    records_ = std::move(records);
}

std::vector<TDeviceRecord> FixedDeviceSource::Records() const {
    const std::lock_guard lock(mutex_);
    return records_;
}

void FixedDeviceSource::SetDevicePath(const QString& portName, const QString& path) {
    const std::lock_guard lock(mutex_);
    paths_.insert(portName, path);
}

void FixedDeviceSource::Arrive(const std::vector<TDeviceRecord>& records) {
    {
        const std::lock_guard lock(mutex_);
        // Records are matched by PortName, and a match is replaced where it stands. Two records
        // with the same name in one batch leave the later one.
        for (const TDeviceRecord& record : records) {
            const auto same =
                std::find_if(records_.begin(), records_.end(),
                             [&](const TDeviceRecord& r) { return r.PortName == record.PortName; });
            if (same != records_.end())
                *same = record;
            else
                records_.push_back(record);
        }
    }
    // Called after the lock is released. On this thread the signal is emitted synchronously, and a
    // slot that lists the ports would otherwise block on the non-recursive mutex.
    Notify(Change::Arrived);
}

void FixedDeviceSource::Remove(const QStringList& portNames) {
    {
        const std::lock_guard lock(mutex_);
        // Names that are not listed are ignored, and the removal is signalled either way.
        std::erase_if(records_,
                      [&](const TDeviceRecord& r) { return portNames.contains(r.PortName); });
    }
    Notify(Change::Removed);
}

std::vector<TDeviceRecord> FixedDeviceSource::ListSerialPorts() const {
    return Records();
}

QString FixedDeviceSource::DevicePath(const QString& portName) const {
    {
        const std::lock_guard lock(mutex_);
        const auto path = paths_.constFind(portName);
        if (path != paths_.cend())
            return *path;
    }
    return DeviceSource::DevicePath(portName);
}

void FixedDeviceSource::Notify(Change change) {
    const auto emitChange = [this, change] {
        if (!notifying_)
            return;
        if (change == Change::Arrived)
            emit DeviceArrived();
        else
            emit DeviceRemoved();
    };
    if (QThread::currentThread() == thread())
        emitChange();
    else
        PostToThread(this, emitChange);
}

}  // namespace kvx
