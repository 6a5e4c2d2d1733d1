#include "storage/Folders.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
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

// The same, created with every missing parent.
QString MadeToolFolderPath(SpecialFolder special) {
    QString folder = ToolFolderPath(special);
    QDir().mkpath(folder);
    return folder;
}

// Creates the folder at path with every missing parent, each of the given mode (the umask
// applies); those that exist stay as they are.
void MakeFolders(const QString& path, mode_t mode) {
    QString made;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        made += u'/' + name;
        ::mkdir(QFile::encodeName(made).constData(), mode);
    }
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
    return MadeToolFolderPath(SpecialFolder::AppData);
}

QStringList ToolFolderNames() {
    return QStringLiteral("Ulmora/KVX7").split(u'/');
}

QString ToolFolderPath(SpecialFolder special) {
    QString folder = GetSpecialFolder(special);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder + ToolFolderNames().join(u'/') + u'/';
}

QString GetStateFolder() {
    const QString folder = ToolFolderPath(SpecialFolder::State);
    MakeFolders(folder, 0700);
    return folder;
}

QString StateFolderPath() {
    return ToolFolderPath(SpecialFolder::State);
}

QString CacheFolderPath() {
    return ToolFolderPath(SpecialFolder::Cache);
}

}  // namespace kvx
