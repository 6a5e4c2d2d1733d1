#include "link/PortDiscovery.h"

#include <QStringList>
#include <algorithm>
#include <optional>

#include "link/AnswerFields.h"

namespace kvx {

namespace {

// System texts are read into buffers of 259 characters including the terminating NUL; a longer
// text is treated as absent rather than cut.
constexpr qsizetype kMaxTextWithNul = 259;
// The shortest port name worth reading ("COM1" on the system this layout comes from).
constexpr qsizetype kMinPortNameWithNul = 4;

// A text as a reader returns it: absent when its length is outside the buffer's limits, else
// cut at an embedded NUL and trimmed.
QString TextProperty(const QString& raw, qsizetype minWithNul = 1) {
    const qsizetype withNul = raw.size() + 1;
    if (withNul < minWithNul || withNul > kMaxTextWithNul)
        return {};
    const qsizetype nul = raw.indexOf(QChar(u'\0'));
    return Trim(nul < 0 ? raw : raw.left(nul));
}

// The port number of a node name "ttyACM<n>": n + 1, so that 0 keeps meaning "no port".
std::optional<std::uint16_t> PortNumber(const QString& name) {
    static constexpr QStringView kPrefix = u"ttyACM";
    constexpr quint32 kLastNode = 254;
    if (!name.startsWith(kPrefix))
        return std::nullopt;
    quint32 node = 0;
    if (!TryStrToCardinal(QStringView(name).sliced(kPrefix.size()), node) || node > kLastNode)
        return std::nullopt;
    return static_cast<std::uint16_t>(node + 1);
}

QString PropertiesText(const TDeviceRecord& record) {
    const std::pair<QStringView, QString> lines[] = {
        {u"Device Manufacturer: ", TextProperty(record.Manufacturer)},
        {u"Device Product: ", TextProperty(record.Product)},
        {u"Driver: ", TextProperty(record.Driver)},
    };
    QStringList present;
    for (const auto& [label, value] : lines) {
        if (!value.isEmpty())
            present.append(label.toString() + value);
    }
    return present.join(QStringLiteral("\r\n"));
}

bool IsSecondInterface(std::uint8_t mi) {
    return mi >= 1 && mi <= 254;
}

void FillList(const DeviceSource& source, std::vector<TPortItem>& list, int options) {
    const bool details = (options & gpiDetails) != 0;
    const bool allPorts = (options & gpiAllPorts) != 0;

    for (const TDeviceRecord& record : source.ListSerialPorts()) {
        if (!record.StatusKnown || record.Disabled)
            continue;
        const QString instanceId = TextProperty(record.InstanceId);
        std::uint16_t vid = 0;
        std::uint16_t pid = 0;
        std::uint8_t mi = 255;
        if (!ParseUsbIds(instanceId, vid, pid, mi))
            continue;
        const std::uint8_t devType =
            vid == kUnitVid && pid == kUnitPid && (mi == 0 || mi == 2) ? 1 : 0;
        if (devType == 0 && !allPorts)
            continue;
        const QString name = TextProperty(record.PortName, kMinPortNameWithNul);
        const std::optional<std::uint16_t> no = PortNumber(name);
        if (!no)
            continue;

        if (!details) {
            TPortItem item;
            item.Port1 = {*no, mi, true, name, {}, instanceId};
            item.Vid = vid;
            item.Pid = pid;
            item.DevType = devType;
            item.Composite = mi != 255;
            list.push_back(std::move(item));
            continue;
        }

        // The two interfaces of one unit share the location of their composite device.
        const QString location = TextProperty(mi == 255 ? record.Location : record.ParentLocation);
        TPortInfo info;
        info.No = *no;
        info.Mi = mi;
        info.Available = IsPortAvailable(source, name);
        info.Name = name;
        info.FrendlyName = TextProperty(record.FriendlyName);
        info.InstanceID = instanceId;
        if (!location.isEmpty() && !allPorts) {
            const auto same = std::find_if(list.begin(), list.end(), [&](const TPortItem& item) {
                return item.Location.compare(location, Qt::CaseInsensitive) == 0;
            });
            if (same != list.end()) {
                (IsSecondInterface(mi) ? same->Port2 : same->Port1) = info;
                continue;
            }
        }
        TPortItem item;
        (IsSecondInterface(mi) && !allPorts ? item.Port2 : item.Port1) = info;
        item.Location = location;
        item.Properties = PropertiesText(record);
        item.Vid = vid;
        item.Pid = pid;
        item.DevType = devType;
        item.Composite = true;
        list.push_back(std::move(item));
    }

    // A unit without its command port cannot be driven, so it is not offered.
    if (details)
        std::erase_if(list, [](const TPortItem& item) { return item.Port1.No == 0; });
    if ((options & gpiSorted) != 0)
        std::stable_sort(list.begin(), list.end(), [](const TPortItem& a, const TPortItem& b) {
            return a.Port1.No < b.Port1.No;
        });
}

}  // namespace

bool ParseUsbIds(const QString& instanceId, std::uint16_t& vid, std::uint16_t& pid,
                 std::uint8_t& mi) {
    vid = 0;
    pid = 0;
    mi = 255;
    const QString upper = instanceId.toUpper();
    const QStringView id(upper);
    bool vidRead = false;
    bool pidRead = false;
    bool miRead = false;
    // Reads the four digits of the first "VID_" or "PID_"; a repeated one is stepped over.
    const auto readId = [](QStringView digits, bool& read, std::uint16_t& value) {
        if (read)
            return true;
        const int number = HexToInt(digits, 4);
        if (number < 0)
            return false;
        value = static_cast<std::uint16_t>(number);
        read = true;
        return true;
    };
    qsizetype pos = 0;
    while (pos < id.size()) {
        const QStringView rest = id.sliced(pos);
        if (rest.startsWith(u"VID_")) {
            if (!readId(rest.mid(4), vidRead, vid))
                return false;
            pos += 8;
        } else if (rest.startsWith(u"PID_")) {
            if (!readId(rest.mid(4), pidRead, pid))
                return false;
            pos += 8;
        } else if (rest.startsWith(u"&MI_")) {
            const int number = HexToInt(rest.mid(4), 2);
            if (number < 0)
                return false;
            mi = static_cast<std::uint8_t>(number);
            miRead = true;
            break;
        } else if (rest.front() == u'\\' && (vidRead || pidRead)) {
            break;  // the rest is the serial number or instance path, which may hold anything
        } else {
            ++pos;
        }
    }
    return vidRead && (pidRead || miRead);
}

void GetComPortInfo(const DeviceSource& source, std::vector<TPortItem>& list, int options) {
    list.clear();
    try {
        FillList(source, list, options);
    } catch (...) {
        // Only memory exhaustion gets here; an empty list is what the caller handles anyway.
        list.clear();
    }
}

int CheckPortsPresent(const DeviceSource& source, std::uint16_t commandPortNo,
                      std::uint16_t logPortNo, const QString& usbSerial) {
    std::vector<TPortItem> list;
    GetComPortInfo(source, list, 0);
    int present = 0;
    for (const TPortItem& item : list) {
        if (!usbSerial.isEmpty() &&
            UsbSerial(item.Port1.InstanceID).compare(usbSerial, Qt::CaseInsensitive) != 0)
            continue;
        if (commandPortNo != 0 && item.Port1.No == commandPortNo)
            present |= 1;
        if (logPortNo != 0 && item.Port1.No == logPortNo)
            present |= 2;
    }
    return present;
}

QString UsbSerial(const QString& instanceId) {
    const qsizetype slash = instanceId.lastIndexOf(QLatin1Char('\\'));
    return slash < 0 ? QString() : instanceId.mid(slash + 1);
}

TLostUnitSearch FindLostUnit(const DeviceSource& source, const QString& usbSerial,
                             std::uint16_t lostCommandPortNo) {
    // A unit whose id holds no serial can only be told by its old port number.
    const auto isLost = [&](const TPortItem& item) {
        return usbSerial.isEmpty()
                   ? item.Port1.No == lostCommandPortNo
                   : UsbSerial(item.Port1.InstanceID).compare(usbSerial, Qt::CaseInsensitive) == 0;
    };
    TLostUnitSearch found;
    // The plain list costs no port opening; the unit's details (which test whether each port
    // can be opened) are looked up only once its command port is there.
    std::vector<TPortItem> ports;
    GetComPortInfo(source, ports, 0);
    bool back = false;
    for (const TPortItem& port : ports) {
        if (port.DevType != 1 || port.Port1.Mi != 0)
            continue;
        if (isLost(port))
            back = true;
        else if (port.Port1.No == lostCommandPortNo)
            found.other = UsbSerial(port.Port1.InstanceID);
    }
    if (!back)
        return found;
    std::vector<TPortItem> units;
    GetComPortInfo(source, units, gpiDetails | gpiSorted);
    const auto unit = std::find_if(units.begin(), units.end(), isLost);
    if (unit != units.end()) {
        found.unit = *unit;
        found.other.clear();
    }
    return found;
}

bool IsPortAvailable(const DeviceSource& source, const QString& name) {
    return source.IsPortAvailable(name);
}

}  // namespace kvx
