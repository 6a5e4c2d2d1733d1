#pragma once

#include <QString>
#include <cstdint>

namespace kvx {

// One serial interface of a found unit.
struct TPortInfo {
    std::uint16_t No = 0;  // port number (ttyACM<n> is n + 1); 0 = no port
    std::uint8_t Mi = 0;   // USB interface number; 255 = the instance id names none
    bool Available = false;
    QString Name;
    QString FrendlyName;
    QString InstanceID;

    friend bool operator==(const TPortInfo&, const TPortInfo&) = default;
};

// One unit (or port) found on the USB bus: its command port (interface 0) and log port
// (interface 2), paired by the location of their composite device.
class TPortItem {
public:
    TPortInfo Port1;  // command port, or the only port of a non-composite device
    TPortInfo Port2;  // log port
    QString Location;
    QString Properties;  // manufacturer and driver lines, CR LF between them
    std::uint16_t Vid = 0;
    std::uint16_t Pid = 0;
    std::uint8_t DevType = 0;  // 1 = a port of the unit
    bool Composite = false;

    // Copies every field of source, or clears them all when there is none.
    void Assign(const TPortItem* source) {
        if (source == this)
            return;
        *this = source != nullptr ? *source : TPortItem{};
    }

    friend bool operator==(const TPortItem&, const TPortItem&) = default;
};

}  // namespace kvx
