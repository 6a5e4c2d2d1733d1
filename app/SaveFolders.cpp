/*
 * Lists the tool's own save folders without repeats.
 */
#include "app/SaveFolders.h"

#include <QDir>
#include <QFileInfo>

#include "storage/Folders.h"
#include "vehicledb/DatabaseLocation.h"

namespace kvx {

QStringList ToolSaveFolders() {
    QStringList folders = {GetSettingsFolder(), ProgramFolder(),
                           QFileInfo(DatabaseFilePath()).absolutePath(), QDir::tempPath()};
    // Paths are cleaned first, so that two spellings of one folder count as a duplicate.
    for (QString& folder : folders)
        folder = QDir::cleanPath(folder);
    folders.removeDuplicates();
    return folders;
}

}  // namespace kvx
