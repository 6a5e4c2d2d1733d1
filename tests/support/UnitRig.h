// A machine with emulated units plugged into it, and the window that talks to them: the device
// source lists each unit's two ports under ttyACM names, and a unit that vanishes or restarts
// is reported removed and, on its return, arrived, as the system reports a real one.
#pragma once

#include <QString>
#include <chrono>
#include <memory>
#include <vector>

#include "emulator/Emulator.h"
#include "link/FixedDeviceSource.h"

class TMainForm;

namespace kvxtest {

class UnitRig {
public:
    UnitRig();
    ~UnitRig();
    UnitRig(const UnitRig&) = delete;
    UnitRig& operator=(const UnitRig&) = delete;

    // Plugs in a unit whose command and log ports are ttyACM<firstNode> and
    // ttyACM<firstNode + 1>, on USB bus path `busPath` ("1-<firstNode + 1>" when empty), with
    // the USB serial number `usbSerial` ("KVX<firstNode>" when empty).
    // The unit is a healthy one running its application firmware, or the one given.
    kvxemu::Emulator& Plug(int firstNode, const QString& busPath = {});
    kvxemu::Emulator& Plug(int firstNode, const QString& busPath, kvxemu::UnitModel unit,
                           const QString& usbSerial = {});

    // Where `emu` shows up the next time it comes back (after a vanish or a restart): the
    // system may give a returning device other port numbers, and it may be plugged into
    // another socket.
    void MoveOnReturn(const kvxemu::Emulator& emu, int firstNode, const QString& busPath = {});

    // A window using this machine's ports, created as the program creates it.
    std::unique_ptr<TMainForm> MakeForm() const;

    std::shared_ptr<kvx::FixedDeviceSource> source;

private:
    struct Unit;
    std::vector<std::unique_ptr<Unit>> units_;
};

// Processes events until the window is connected, its identification has ended and its
// interface is unlocked again; false on time-out or when the connection failed.
bool WaitIdentified(const TMainForm& form,
                    std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Processes events until no connection attempt or identification runs and the interface is
// unlocked; false on time-out.
bool WaitSettled(const TMainForm& form,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kvxtest
