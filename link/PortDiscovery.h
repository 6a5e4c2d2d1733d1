// Finding the unit's ports among the machine's serial ports and pairing the two ports of each
// unit: interface 0 (commands) and interface 2 (log) of the composite USB device C251:1C05.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "link/DeviceSource.h"
#include "link/PortItem.h"

namespace kvx {

// Options of GetComPortInfo.
enum : int {
    gpiDetails = 1,   // names, locations, properties, availability; pair interfaces
    gpiSorted = 2,    // ascending by Port1.No
    gpiAllPorts = 4,  // every USB serial port, each in an entry of its own, unpaired
};

constexpr std::uint16_t kUnitVid = 0xC251;
constexpr std::uint16_t kUnitPid = 0x1C05;

// Vendor, product and interface number from a device-instance id ("USB\VID_C251&PID_1C05&MI_02\…"
// gives C251, 1C05, 2). Mi is 255 when the id names no interface. False when no vendor id, or
// neither a product id nor an interface number, was found, or a digit was bad.
bool ParseUsbIds(const QString& instanceId, std::uint16_t& vid, std::uint16_t& pid,
                 std::uint8_t& mi);

// Clears `list` and fills it from the source's ports (see the options above). Never throws.
void GetComPortInfo(const DeviceSource& source, std::vector<TPortItem>& list, int options);

// Bit 0: commandPortNo is not 0 and still present as a port of a unit; bit 1: the same for
// logPortNo. With a usbSerial, a port counts only while it belongs to the unit of that serial.
int CheckPortsPresent(const DeviceSource& source, std::uint16_t commandPortNo,
                      std::uint16_t logPortNo, const QString& usbSerial = {});

// The USB serial number in a device-instance id: the text after its last backslash ("KVX0" in
// "USB\VID_C251&PID_1C05&MI_00\KVX0"). A device without a serial number gets one that the
// system derives from its place on the bus, so the text then names that place. Empty when the
// id has no such part.
QString UsbSerial(const QString& instanceId);

// Where a lost unit is now: the unit of that USB serial among the present units, with its
// current ports (which may be other than before), or none. When none, `other` names the serial
// of another unit that now has the lost command port's number, if any.
struct TLostUnitSearch {
    std::optional<TPortItem> unit;
    QString other;
};
TLostUnitSearch FindLostUnit(const DeviceSource& source, const QString& usbSerial,
                             std::uint16_t lostCommandPortNo);

// True when the port can be opened exclusively at this moment.
bool IsPortAvailable(const DeviceSource& source, const QString& name);

}  // namespace kvx
