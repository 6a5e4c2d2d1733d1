#include "link/DeviceSource.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <QFile>

#include "storage/Fd.h"

namespace kvx {

namespace {

// True when the terminal's exclusive mode is already on. Only a privileged process gets this
// far on such a terminal (the open fails with EBUSY for everybody else), and it must not take
// over, nor later clear, another holder's claim.
bool AlreadyExclusive(int fd) {
#ifdef TIOCGEXCL
    int on = 0;
    return ::ioctl(fd, TIOCGEXCL, &on) == 0 && on != 0;
#else
    static_cast<void>(fd);
    return false;
#endif
}

}  // namespace

QString DeviceSource::DevicePath(const QString& portName) const {
    return QStringLiteral("/dev/") + portName;
}

bool DeviceSource::IsPortAvailable(const QString& portName) const {
    return CanOpenExclusively(DevicePath(portName));
}

bool CanOpenExclusively(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    const Fd fd(::open(native.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0 || AlreadyExclusive(fd.get()))
        return false;
    if (::ioctl(fd.get(), TIOCEXCL) != 0)
        return false;
    const bool locked = ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0;
    // The exclusive mode belongs to the terminal, not to this descriptor: a pseudo-terminal
    // whose other end stays open keeps it after the close, and the port's real user would then
    // be refused. The flock ends with the close.
    ::ioctl(fd.get(), TIOCNXCL);
    return locked;
}

}  // namespace kvx
