// A device source that lists the records it is given: the emulated unit's ports for tests and
// the developer program. Records and device paths may be changed from any thread.
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <mutex>
#include <vector>

#include "link/DeviceSource.h"

namespace kvx {

class FixedDeviceSource : public DeviceSource {
    Q_OBJECT
public:
    using DeviceSource::DeviceSource;

    // The two ports of one unit, as the system lists them: ttyACM<firstNode> (commands,
    // interface 0) and ttyACM<firstNode + 1> (log, interface 2) of the composite device at
    // `busPath`. An empty serial is replaced by the bus path, as for a device without one.
    static std::vector<TDeviceRecord> UnitRecords(int firstNode, const QString& busPath,
                                                  const QString& serial);

    void SetRecords(std::vector<TDeviceRecord> records);
    std::vector<TDeviceRecord> Records() const;
    // The node opened for `portName`, e.g. the slave of the emulator's pseudo-terminal.
    void SetDevicePath(const QString& portName, const QString& path);

    // Adds the records (replacing one of the same port name) or drops the named ports, then
    // signals the change on this object's thread while notifications are on.
    void Arrive(const std::vector<TDeviceRecord>& records);
    void Remove(const QStringList& portNames);

    std::vector<TDeviceRecord> ListSerialPorts() const override;
    QString DevicePath(const QString& portName) const override;

    // Call on this object's thread.
    void StartNotifications() override { notifying_ = true; }
    void StopNotifications() override { notifying_ = false; }

private:
    enum class Change { Arrived, Removed };
    void Notify(Change change);

    mutable std::mutex mutex_;
    std::vector<TDeviceRecord> records_;
    QHash<QString, QString> paths_;
    // Read where the signal is emitted, so a change queued before StopNotifications stays
    // silent.
    std::atomic<bool> notifying_ = false;
};

}  // namespace kvx
