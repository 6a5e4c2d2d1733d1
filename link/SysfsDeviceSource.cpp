#include "link/SysfsDeviceSource.h"

#include <libudev.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace kvx {

namespace {

// A USB device's interface sits directly above a cdc_acm terminal and one level higher above a
// usb-serial port (ttyUSB*), so a short climb from the terminal's `device` finds it.
constexpr int kMaxClimb = 3;

// An attribute file's text without the line end sysfs adds; nothing when it cannot be read.
std::optional<QString> ReadAttribute(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (bytes.endsWith('\n'))
        bytes.chop(1);
    return QString::fromUtf8(bytes);
}

std::optional<unsigned> ReadNumber(const QString& path, int base) {
    const std::optional<QString> text = ReadAttribute(path);
    if (!text)
        return std::nullopt;
    bool ok = false;
    const unsigned value = text->trimmed().toUInt(&ok, base);
    return ok ? std::optional<unsigned>(value) : std::nullopt;
}

bool ReadsZero(const QString& path) {
    const std::optional<QString> text = ReadAttribute(path);
    return text && text->trimmed() == u"0";
}

// Resolves every link of `path`; empty unless the result lies inside `root` (canonical), so a
// fixture tree, or a link pointing out of sysfs, never leads the walk elsewhere.
QString ResolveInside(const QString& root, const QString& path) {
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty() || !resolved.startsWith(root + u'/'))
        return {};
    return resolved;
}

QString ParentInside(const QString& root, const QString& dir) {
    const QString parent = QFileInfo(dir).path();
    return parent.startsWith(root + u'/') ? parent : QString();
}

// The USB interface a terminal hangs from, climbing from its `device`; empty when there is none
// (serial ports of the board, virtual terminals).
QString FindInterface(const QString& root, const QString& ttyEntry) {
    QString dir = ResolveInside(root, ttyEntry + QStringLiteral("/device"));
    for (int level = 0; level <= kMaxClimb && !dir.isEmpty(); ++level) {
        if (QFileInfo::exists(dir + QStringLiteral("/bInterfaceNumber")))
            return dir;
        dir = ParentInside(root, dir);
    }
    return {};
}

// The number of interfaces of the active configuration; the interface folders ("1-1.4:1.0")
// count when the attribute cannot be read.
unsigned InterfaceCount(const QString& usbDevice, const QString& busPath) {
    if (const std::optional<unsigned> n =
            ReadNumber(usbDevice + QStringLiteral("/bNumInterfaces"), 10))
        return *n;
    const QStringList interfaces = QDir(usbDevice).entryList({busPath + QStringLiteral(":*")},
                                                             QDir::Dirs | QDir::NoDotAndDotDot);
    return static_cast<unsigned>(interfaces.size());
}

std::optional<TDeviceRecord> ReadPort(const QString& root, const QString& ttyDir,
                                      const QString& portName) {
    const QString interface = FindInterface(root, ttyDir + u'/' + portName);
    if (interface.isEmpty())
        return std::nullopt;
    const QString usbDevice = ParentInside(root, interface);
    if (usbDevice.isEmpty())
        return std::nullopt;
    const std::optional<unsigned> vid = ReadNumber(usbDevice + QStringLiteral("/idVendor"), 16);
    const std::optional<unsigned> pid = ReadNumber(usbDevice + QStringLiteral("/idProduct"), 16);
    const std::optional<unsigned> mi =
        ReadNumber(interface + QStringLiteral("/bInterfaceNumber"), 16);
    if (!vid || !pid || !mi || *vid > 0xFFFF || *pid > 0xFFFF || *mi > 0xFF)
        return std::nullopt;

    const QString busPath = QFileInfo(usbDevice).fileName();
    const bool composite = InterfaceCount(usbDevice, busPath) > 1;
    const QString serial = ReadAttribute(usbDevice + QStringLiteral("/serial")).value_or(QString());
    const QString product =
        ReadAttribute(usbDevice + QStringLiteral("/product")).value_or(QString());

    TDeviceRecord record;
    record.InstanceId = QStringLiteral("USB\\VID_%1&PID_%2")
                            .arg(*vid, 4, 16, QChar(u'0'))
                            .arg(*pid, 4, 16, QChar(u'0'))
                            .toUpper();
    if (composite)
        record.InstanceId += QStringLiteral("&MI_%1").arg(*mi, 2, 16, QChar(u'0')).toUpper();
    record.InstanceId += u'\\' + (serial.isEmpty() ? busPath : serial);
    record.PortName = portName;
    record.FriendlyName = QStringLiteral("%1 (%2)").arg(
        product.isEmpty() ? QStringLiteral("USB Serial Device") : product, portName);
    record.Location = busPath;
    if (composite)
        record.ParentLocation = busPath;
    record.Manufacturer =
        ReadAttribute(usbDevice + QStringLiteral("/manufacturer")).value_or(QString());
    record.Product = product;
    const QString driver = QFileInfo(interface + QStringLiteral("/driver")).canonicalFilePath();
    record.Driver = driver.isEmpty() ? QString() : QFileInfo(driver).fileName();
    // A device or interface the administrator has de-authorised is what a disabled device is
    // elsewhere: present, but not to be used.
    record.Disabled = ReadsZero(interface + QStringLiteral("/authorized")) ||
                      ReadsZero(usbDevice + QStringLiteral("/authorized"));
    return record;
}

}  // namespace

void SysfsDeviceSource::UdevUnref::operator()(udev* u) const {
    udev_unref(u);
}

void SysfsDeviceSource::MonitorUnref::operator()(udev_monitor* m) const {
    udev_monitor_unref(m);
}

SysfsDeviceSource::SysfsDeviceSource(QString root, QObject* parent)
    : DeviceSource(parent), root_(std::move(root)) {}

SysfsDeviceSource::~SysfsDeviceSource() {
    StopNotifications();
}

std::vector<TDeviceRecord> SysfsDeviceSource::ListSerialPorts() const {
    std::vector<TDeviceRecord> records;
    try {
        const QString root = QFileInfo(root_).canonicalFilePath();
        if (root.isEmpty())
            return records;
        const QString ttyDir = root_ + QStringLiteral("/class/tty");
        QStringList names = QDir(ttyDir).entryList(
            QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            if (std::optional<TDeviceRecord> record = ReadPort(root, ttyDir, name))
                records.push_back(std::move(*record));
        }
    } catch (...) {
        records.clear();  // only memory exhaustion throws here
    }
    return records;
}

void SysfsDeviceSource::StartNotifications() {
    if (notifier_)
        return;
    std::unique_ptr<udev, UdevUnref> context(udev_new());
    if (!context)
        return;
    // Without a udev daemon nothing is ever sent to the udev group, and libudev does not say
    // so; the kernel's own events then have to do.
    const char* source = QFileInfo::exists(QStringLiteral("/run/udev/control")) ? "udev" : "kernel";
    std::unique_ptr<udev_monitor, MonitorUnref> monitor(
        udev_monitor_new_from_netlink(context.get(), source));
    if (!monitor ||
        udev_monitor_filter_add_match_subsystem_devtype(monitor.get(), "tty", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor.get()) < 0)
        return;
    const int fd = udev_monitor_get_fd(monitor.get());
    if (fd < 0)
        return;
    udev_ = std::move(context);
    monitor_ = std::move(monitor);
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &SysfsDeviceSource::ReceiveEvents);
}

void SysfsDeviceSource::StopNotifications() {
    // This may run inside a slot of the notifier's own signal: silence it now (before its
    // socket closes) and delete it once control is back in the event loop.
    if (notifier_ != nullptr) {
        notifier_->setEnabled(false);
        notifier_->deleteLater();
        notifier_ = nullptr;
    }
    monitor_.reset();
    udev_.reset();
}

void SysfsDeviceSource::ReceiveEvents() {
    struct DeviceUnref {
        void operator()(udev_device* d) const { udev_device_unref(d); }
    };
    // The socket is non-blocking: take every queued event, then wait for the next wake-up.
    while (monitor_) {
        const std::unique_ptr<udev_device, DeviceUnref> device(
            udev_monitor_receive_device(monitor_.get()));
        if (!device)
            return;
        const char* action = udev_device_get_action(device.get());
        if (action == nullptr)
            continue;
        if (std::strcmp(action, "add") == 0)
            emit DeviceArrived();
        else if (std::strcmp(action, "remove") == 0)
            emit DeviceRemoved();
    }
}

}  // namespace kvx
