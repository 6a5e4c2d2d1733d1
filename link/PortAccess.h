#pragma once

#include <QString>
#include <optional>

namespace kvx {

// The group that owns a device node, when that group may both read and write it: joining it
// gives access. None when the node cannot be examined, its group has no name, or the group may
// not read and write it (joining it would not help).
std::optional<QString> GroupWithPortAccess(const QString& node);

// Why a port was refused, as far as the user can act on it.
enum class TPortRefusal {
    Other,          // nothing the user's rights or other programs have to do with
    NoPermission,   // the user may not read and write the device
    HeldByAnother,  // another program holds the port: its lock file or its exclusive open
};

// The serial port reports a missing right, a port held exclusively and another program's lock
// file all as a permission error; the system's own check of the node tells them apart.
// accessError is ReadWriteAccessError of the node.
TPortRefusal ClassifyPortRefusal(bool permissionError, int accessError);

// 0 when this process may read and write the node, else the errno of the check.
int ReadWriteAccessError(const QString& node);

}  // namespace kvx
