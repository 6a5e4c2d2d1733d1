#include "support/EmulatorUpdateHost.h"

#include <thread>

#include "link/Identity.h"

namespace kvxtest {

EmulatorUpdateHost::EmulatorUpdateHost(kvxemu::Emulator& emu) : emu_(emu) {
    // The emulator calls a copy of its hook outside its lock, so a unit that vanished as the host
    // went may call it after SetHooks({}) below: it sets a flag the host shares, never the host.
    emu_.SetHooks({[vanished = vanished_] { *vanished = true; }, {}});
    Connect();
}

EmulatorUpdateHost::~EmulatorUpdateHost() {
    emu_.SetHooks({});
}

bool EmulatorUpdateHost::Connect() {
    const std::string path = emu_.CommandPortPath();
    if (path.empty())
        return false;
    auto channel = std::make_unique<PortChannel>(path);
    kvx::TUnitStatus status;
    QStringList lines;
    const auto answered = [&](const char* command) {
        return channel->SendCmd(QString::fromLatin1(command), 2000, lines) == kvx::RECV_OK &&
               !lines.isEmpty();
    };
    QString name;
    quint8 rdp = 0;
    if (!answered("?") ||
        !kvx::ParseHWInfo(lines[0], name, status.target.hwver, status.target.hwid, rdp) ||
        !answered("state") || !kvx::ParseDevState(lines[0], status.state) || !answered("version"))
        return false;
    kvx::TImageVersion bl;
    kvx::TImageVersion fw;
    for (const QString& line : lines)
        kvx::ParseVersion(line, bl, fw);
    status.blVersion = bl.version;
    status.fwVersion = fw.version;
    status.fwCorrupted = fw.corrupted;
    if (answered("mcuid"))
        kvx::ParseMCUID(lines[0], status.target.uid);
    status.connected = true;
    std::lock_guard guard(lock_);
    channel_ = std::move(channel);
    status_ = status;
    return true;
}

bool EmulatorUpdateHost::ChannelOpen() {
    std::lock_guard guard(lock_);
    return channel_ && channel_->IsOpen();
}

kvx::CommandChannel& EmulatorUpdateHost::Channel() {
    std::lock_guard guard(lock_);
    return *channel_;
}

kvx::TUnitStatus EmulatorUpdateHost::Unit() {
    // The channel may see its port close a moment before the emulator's hook marks the unit gone:
    // a closed port counts as gone here, or the returning unit would not be waited for.
    if (findsReturningUnit && (*vanished_ || !ChannelOpen()))
        Reconnect(std::chrono::steady_clock::now() + waitLimit);
    std::lock_guard guard(lock_);
    kvx::TUnitStatus status = status_;
    if (*vanished_ || !channel_ || !channel_->IsOpen())
        status.connected = false;
    return status;
}

void EmulatorUpdateHost::ResetReconnected() {
    reconnected_ = false;
}

bool EmulatorUpdateHost::Reconnect(std::chrono::steady_clock::time_point deadline) {
    while (!reconnected_ && std::chrono::steady_clock::now() < deadline) {
        if (*vanished_ && emu_.Present()) {
            // Identification may find the ports before the unit listens on them: retry.
            if (Connect()) {
                *vanished_ = false;
                reconnected_ = true;
                ++reconnections_;
                break;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return reconnected_;
}

bool EmulatorUpdateHost::WaitReconnected(int timeoutMs) {
    const bool came = Reconnect(
        std::chrono::steady_clock::now() +
        std::min<std::chrono::milliseconds>(std::chrono::milliseconds(timeoutMs), waitLimit));
    reconnected_ = false;
    return came;
}

void EmulatorUpdateHost::Pause(int ms) {
    std::this_thread::sleep_for(
        std::min<std::chrono::milliseconds>(std::chrono::milliseconds(ms), pauseLimit));
}

}  // namespace kvxtest
