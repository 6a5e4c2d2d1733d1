// Where port discovery gets the machine's serial ports from, and how it hears that a device
// came or went. The Linux source reads sysfs and listens to udev (SysfsDeviceSource.h); tests
// give a source that lists fixed records, such as the emulated unit's ports
// (FixedDeviceSource.h).
#pragma once

#include <QObject>
#include <QString>
#include <vector>

namespace kvx {

// One serial port of the machine as the system describes it. Texts are given as the system
// holds them; discovery applies its own length rules and trims them.
struct TDeviceRecord {
    // "USB\VID_xxxx&PID_xxxx&MI_xx\<serial>", without "&MI_xx" for a device that is not
    // composite.
    QString InstanceId;
    QString PortName;        // device node name, "ttyACM0"
    QString FriendlyName;    // "<product> (ttyACM0)"
    QString Location;        // where the device itself sits (its USB bus path for a plain device)
    QString ParentLocation;  // the composite USB device's bus path ("1-1.4"); empty when none
    QString Manufacturer;
    QString Product;
    QString Driver;  // kernel driver, "cdc_acm"
    bool Disabled = false;
    // False when the system could not tell the device's state: the port is then not offered.
    bool StatusKnown = true;

    friend bool operator==(const TDeviceRecord&, const TDeviceRecord&) = default;
};

class DeviceSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The present serial ports, in the system's order. Never throws; an empty list when the
    // system cannot be read.
    virtual std::vector<TDeviceRecord> ListSerialPorts() const = 0;
    // The node to open for a port name: "/dev/" + name unless the source knows better.
    virtual QString DevicePath(const QString& portName) const;
    // True when the port opens for reading and writing with nobody else holding it (the
    // exclusive-open test); it is closed again at once.
    virtual bool IsPortAvailable(const QString& portName) const;

    // DeviceArrived / DeviceRemoved are emitted on this object's thread between these calls.
    virtual void StartNotifications() {}
    virtual void StopNotifications() {}

signals:
    void DeviceArrived();
    void DeviceRemoved();
};

// Opens `path` read/write, non-blocking, claims it with TIOCEXCL and a non-blocking exclusive
// flock, and closes it again; false when any of that fails.
bool CanOpenExclusively(const QString& path);

}  // namespace kvx
