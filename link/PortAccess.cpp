#include "link/PortAccess.h"

#include <grp.h>
#include <sys/stat.h>

#include <QFile>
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

}  // namespace kvx
