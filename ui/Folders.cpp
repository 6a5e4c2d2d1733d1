#include "ui/Folders.h"

#include <QCoreApplication>
#include <mutex>

namespace kvx {

namespace {
std::mutex folderLock;
QString folderOverride;
}  // namespace

QString ProgramFolder() {
    {
        std::lock_guard lock(folderLock);
        if (!folderOverride.isEmpty())
            return folderOverride;
    }
    return QCoreApplication::applicationDirPath();
}

void SetProgramFolder(const QString& folder) {
    std::lock_guard lock(folderLock);
    folderOverride = folder;
}

}  // namespace kvx
