#include "emulator/Pty.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <termios.h>

#include <array>
#include <cerrno>
#include <system_error>

namespace kvxemu {
namespace {

[[noreturn]] void ThrowErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

Pty Pty::Open() {
    Pty pty;
    pty.master_ = Fd(::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC));
    if (!pty.master_) {
        ThrowErrno("posix_openpt");
    }
    if (::grantpt(pty.Master()) != 0) {
        ThrowErrno("grantpt");
    }
    if (::unlockpt(pty.Master()) != 0) {
        ThrowErrno("unlockpt");
    }
    std::array<char, 128> name{};
    if (::ptsname_r(pty.Master(), name.data(), name.size()) != 0) {
        ThrowErrno("ptsname_r");
    }
    pty.path_ = name.data();

    const int flags = ::fcntl(pty.Master(), F_GETFL);
    if (flags < 0 || ::fcntl(pty.Master(), F_SETFL, flags | O_NONBLOCK) != 0) {
        ThrowErrno("fcntl(master)");
    }

    pty.slave_ = Fd(::open(pty.path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK));
    if (!pty.slave_) {
        ThrowErrno("open(slave)");
    }
    // Raw from the start: the tool writes bytes, not text, and no echo or CR/LF translation may
    // happen before it has set its own mode (or after it has restored ours on close).
    termios tio{};
    if (::tcgetattr(pty.slave_.Get(), &tio) != 0) {
        ThrowErrno("tcgetattr");
    }
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    if (::tcsetattr(pty.slave_.Get(), TCSANOW, &tio) != 0) {
        ThrowErrno("tcsetattr");
    }
    return pty;
}

std::size_t Pty::Unread() const {
    int count = 0;
    return ::ioctl(slave_.Get(), FIONREAD, &count) == 0 && count > 0
               ? static_cast<std::size_t>(count)
               : 0;
}

}  // namespace kvxemu
