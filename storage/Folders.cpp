#include "storage/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <mutex>

namespace kvx {

namespace {

std::mutex folderLock;
QString folderOverride;

// The XDG base folder named by variable, else the given folder in the home folder.
QString XdgFolder(const char* variable, const QString& inHome) {
    const QString set = qEnvironmentVariable(variable);
    if (!set.isEmpty() && QDir::isAbsolutePath(set))
        return QDir::cleanPath(set);
    return QDir::homePath() + u'/' + inHome;
}

// The tool's own folder inside a shell folder.
QString ToolFolderIn(SpecialFolder special) {
    QString folder = GetSpecialFolder(special);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + QStringLiteral("Ulmora/KVX7/");
}

// The same, created with every missing parent.
QString MadeToolFolderIn(SpecialFolder special) {
    QString folder = ToolFolderIn(special);
    QDir().mkpath(folder);
    return folder;
}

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

QString GetSpecialFolder(SpecialFolder folder) {
    switch (folder) {
        case SpecialFolder::AppData:
            return XdgFolder("XDG_CONFIG_HOME", QStringLiteral(".config"));
        case SpecialFolder::Cache:
            return XdgFolder("XDG_CACHE_HOME", QStringLiteral(".cache"));
        case SpecialFolder::State:
            return XdgFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
    }
    return {};
}

QString GetSettingsFolder() {
    return MadeToolFolderIn(SpecialFolder::AppData);
}

QString GetStateFolder() {
    return MadeToolFolderIn(SpecialFolder::State);
}

QString StateFolderPath() {
    return ToolFolderIn(SpecialFolder::State);
}

QString CacheFolderPath() {
    return ToolFolderIn(SpecialFolder::Cache);
}

}  // namespace kvx
