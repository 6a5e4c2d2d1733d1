#include "link/PortAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>
#include <vector>

namespace kvx {

std::optional<QString> GroupWithPortAccess(const QString& node) {
    struct stat info {};
    if (::stat(QFile::encodeName(node).constData(), &info) != 0)
        return std::nullopt;
    if ((info.st_mode & (S_IRGRP | S_IWGRP)) != (S_IRGRP | S_IWGRP))
        return std::nullopt;
    // The reentrant form: the window is not the only thread that may look up groups.
    std::vector<char> buffer(16 * 1024);
    group entry{};
    group* found = nullptr;
    if (::getgrgid_r(info.st_gid, &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr)
        return std::nullopt;
    return QString::fromLocal8Bit(found->gr_name);
}

TPortRefusal ClassifyPortRefusal(bool permissionError, int accessError) {
    if (!permissionError)
        return TPortRefusal::Other;
    // The user may use the device, yet it was refused: someone else has it.
    if (accessError == 0)
        return TPortRefusal::HeldByAnother;
    if (accessError == EACCES || accessError == EPERM)
        return TPortRefusal::NoPermission;
    // Gone meanwhile, or not examinable: nothing to advise.
    return TPortRefusal::Other;
}

int ReadWriteAccessError(const QString& node) {
    // With the effective ids, as the open itself is checked.
    if (::faccessat(AT_FDCWD, QFile::encodeName(node).constData(), R_OK | W_OK, AT_EACCESS) == 0)
        return 0;
    return errno;
}

}  // namespace kvx
