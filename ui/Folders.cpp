/*
 * Resolves the program folder, which a set override replaces for all threads, and the per-user
 * settings folder.
 */
#include "ui/Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <mutex>

namespace kvx {

namespace {
std::mutex folderLock;
QString folderOverride;
}  // namespace

QString ProgramFolder() {
    {
        // The lock is held only while the override is read; it is released before
        // applicationDirPath is called.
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
        case SpecialFolder::AppData: {
            const QString configHome = qEnvironmentVariable("XDG_CONFIG_HOME");
            // A relative XDG_CONFIG_HOME is ignored, falling back to ~/.config.
            if (!configHome.isEmpty() && QDir::isAbsolutePath(configHome))
                return QDir::cleanPath(configHome);
            return QDir::homePath() + QStringLiteral("/.config");
        }
    }
    return {};
}

QString GetSettingsFolder() {
    QString folder = GetSpecialFolder(SpecialFolder::AppData);
    if (!folder.endsWith(u'/'))
        folder += u'/';
    folder += QStringLiteral("Ulmora/KVX7/");
    // The folder is created with its parents if missing; the path is returned either way.
    QDir().mkpath(folder);
    return folder;
}

}  // namespace kvx
