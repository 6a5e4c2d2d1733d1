/*
 * Connects a serial port to a TCommandLink through a reader thread. The constructor opens the
 * port, sets raw mode at 115200, makes a wake pipe, attaches the port to the link and only then
 * starts ReadLoop. SendCmd goes straight to the link, and the link's replies come from the Receive
 * calls in ReadLoop. Close detaches the link, wakes the thread and joins it before closing the
 * port, so the reader never polls a closed descriptor.
 */
#include "support/PortChannel.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace kvxtest {

PortChannel::PortChannel(const std::string& path) {
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::system_error(errno, std::generic_category(), "open " + path);
    termios tio{};
    // When the settings cannot be read, for example because the path is not a terminal, they stay
    // as they are and the port is used anyway.
    if (::tcgetattr(fd_, &tio) == 0) {
        ::cfmakeraw(&tio);
        ::cfsetspeed(&tio, B115200);
        ::tcsetattr(fd_, TCSANOW, &tio);
    }
    if (::pipe2(wake_, O_CLOEXEC) != 0) {
        // errno is saved first because the close that follows may change it.
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "pipe");
    }
    link_.Attach(fd_);
    open_ = true;
    // The thread starts last, once link_ is attached and open_ is set.
    reader_ = std::thread([this] { ReadLoop(); });
}

PortChannel::~PortChannel() {
    Close();
    ::close(wake_[0]);
    ::close(wake_[1]);
}

void PortChannel::Close() {
    // A second Close, or the destructor after a Close, finds no joinable thread and does nothing.
    if (!reader_.joinable())
        return;
    link_.Detach();
    const char stop = 0;
    // The byte's value does not matter: any readable data on wake_[0] ends the loop.
    [[maybe_unused]] const ssize_t n = ::write(wake_[1], &stop, 1);
    reader_.join();
    ::close(fd_);
    fd_ = -1;
    open_ = false;
}

bool PortChannel::IsOpen() const {
    return open_;
}

kvx::TRecvState PortChannel::SendCmd(const QString& command, int timeoutMs, QStringList& lines) {
    return link_.SendCmd(command, timeoutMs, lines);
}

QStringList PortChannel::ReceivedLines() const {
    std::lock_guard lock(linesLock_);
    return lines_;
}

void PortChannel::ReadLoop() {
    std::array<char, 8192> buffer{};
    const auto keepLine = [this](const QString& line) {
        std::lock_guard lock(linesLock_);
        lines_ << line;
    };
    for (;;) {
        pollfd fds[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        // The wake pipe is checked before the port, so a stop wins even when data is waiting.
        if (fds[1].revents != 0)
            return;
        const ssize_t n = ::read(fd_, buffer.data(), buffer.size());
        if (n > 0) {
            link_.Receive(QByteArrayView(buffer.data(), n), false, keepLine);
            continue;
        }
        // EAGAIN can follow a poll wake-up on a non-blocking port. A read of 0 or any other error
        // ends the loop.
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        // Hung up (the unit went away) or failed: nothing more can be exchanged.
        break;
    }
    // Closed before the waiting exchange is woken, so that whoever it fails for sees the port
    // gone (a unit unplugged, not an exchange that failed).
    open_ = false;
    link_.Detach();
}

}  // namespace kvxtest
