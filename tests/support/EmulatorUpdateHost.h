// A firmware-update host over an emulated unit, without a window: the command channel is a
// PortChannel on the unit's command port, and when the unit restarts the host plays the
// automatic reconnection, opening the new port and identifying the unit ("?", "state",
// "version", "mcuid") as the window does.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>

#include "emulator/Emulator.h"
#include "services/FirmwareUpdater.h"
#include "support/PortChannel.h"

namespace kvxtest {

class EmulatorUpdateHost : public kvx::FirmwareUpdateHost {
public:
    // Connects to the unit and identifies it; the emulator must outlive the host.
    explicit EmulatorUpdateHost(kvxemu::Emulator& emu);
    ~EmulatorUpdateHost() override;

    kvx::CommandChannel& Channel() override;
    kvx::TUnitStatus Unit() override;
    void ResetReconnected() override;
    bool WaitReconnected(int timeoutMs) override;
    void Pause(int ms) override;

    // Waits stop after this long whatever the updater asks (failure cases need not wait 20 s).
    std::chrono::milliseconds waitLimit{4000};
    // Pauses are cut to this.
    std::chrono::milliseconds pauseLimit{100};
    // A unit that went away is looked for (up to waitLimit) and identified whenever the updater
    // asks about the unit, as the window's reconnection may have found it by then.
    bool findsReturningUnit = false;
    // Reconnections identified so far.
    int Reconnections() const { return reconnections_; }

private:
    bool Connect();
    bool ChannelOpen();
    // Waits until the unit that went away is back and identified, or the deadline.
    bool Reconnect(std::chrono::steady_clock::time_point deadline);

    kvxemu::Emulator& emu_;
    std::mutex lock_;
    std::unique_ptr<PortChannel> channel_;
    kvx::TUnitStatus status_;
    std::shared_ptr<std::atomic<bool>> vanished_ = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> reconnected_{false};
    int reconnections_ = 0;
};

}  // namespace kvxtest
