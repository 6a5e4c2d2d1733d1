#pragma once

#include <QString>
#include <optional>

namespace kvx {

// The group that owns a device node, when that group may both read and write it: joining it
// gives access. None when the node cannot be examined, its group has no name, or the group may
// not read and write it (joining it would not help).
std::optional<QString> GroupWithPortAccess(const QString& node);

}  // namespace kvx
