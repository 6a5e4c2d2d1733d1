// The machine's USB serial ports as sysfs describes them, and udev's add/remove events for
// terminals as device-change notifications.
#pragma once

#include <QString>
#include <memory>

#include "link/DeviceSource.h"

struct udev;
struct udev_monitor;
class QSocketNotifier;

namespace kvx {

class SysfsDeviceSource : public DeviceSource {
    Q_OBJECT
public:
    // `root` is where sysfs is mounted; tests give a fixture tree laid out the same way.
    explicit SysfsDeviceSource(QString root = QStringLiteral("/sys"), QObject* parent = nullptr);
    ~SysfsDeviceSource() override;

    // Every terminal of <root>/class/tty that sits on a USB interface, by node name.
    std::vector<TDeviceRecord> ListSerialPorts() const override;

    // Call on this object's thread. Without libudev or netlink access there are simply no
    // notifications.
    void StartNotifications() override;
    void StopNotifications() override;

private:
    struct UdevUnref {
        void operator()(udev* u) const;
    };
    struct MonitorUnref {
        void operator()(udev_monitor* m) const;
    };

    void ReceiveEvents();

    QString root_;
    std::unique_ptr<udev, UdevUnref> udev_;
    std::unique_ptr<udev_monitor, MonitorUnref> monitor_;
    QSocketNotifier* notifier_ = nullptr;  // a child of this object; watches monitor_'s socket
};

}  // namespace kvx
