// The command channel over a serial port without a window: for testing command sequences
// against the emulated unit, exactly as the window would send them, but with no window at all.
//
//     kvxemu::Emulator emu;
//     kvxtest::PortChannel channel(emu.CommandPortPath());
//     QStringList lines;
//     EXPECT_EQ(channel.SendCmd("state", 2000, lines), kvx::RECV_OK);
//
// A thread of its own reads the port and feeds the same command link the window uses; the
// channel is detached (later commands give RECV_NOP) when the port hangs up or is closed.
#pragma once

#include <QStringList>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "link/CommandLink.h"

namespace kvxtest {

class PortChannel : public kvx::CommandChannel {
public:
    // Opens the port (raw, 8 bits, non-blocking); throws std::system_error when it cannot.
    explicit PortChannel(const std::string& path);
    ~PortChannel() override;
    PortChannel(const PortChannel&) = delete;
    PortChannel& operator=(const PortChannel&) = delete;

    kvx::TRecvState SendCmd(const QString& command, int timeoutMs, QStringList& lines) override;

    // Closes the port: a waiting command returns RECV_NOP at once, later ones send nothing.
    void Close();
    bool IsOpen() const;
    // Every line the unit sent (its echo, data and terminator lines included), in order.
    QStringList ReceivedLines() const;

    kvx::TCommandLink& Link() { return link_; }

private:
    void ReadLoop();

    kvx::TCommandLink link_;
    int fd_ = -1;
    int wake_[2] = {-1, -1};  // a pipe that ends the reader
    std::thread reader_;
    std::atomic<bool> open_{false};
    mutable std::mutex linesLock_;
    QStringList lines_;
};

}  // namespace kvxtest
