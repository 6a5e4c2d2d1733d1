#pragma once

#include <QStringList>

namespace kvx {

// The folders where the tool saves files of its own: the settings folder, the program folder,
// the database's folder, and the system's temporary folder (where an export that rewrites its
// file in place is made first). The start cleans up there after saves that were cut off.
QStringList ToolSaveFolders();

}  // namespace kvx
