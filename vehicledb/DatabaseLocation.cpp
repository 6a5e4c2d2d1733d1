/*
 * Chooses the folder for the database file based on whether the program folder can be written.
 * ChooseDatabasePath makes that choice purely from its inputs. DatabaseFilePath supplies the real
 * folder, the result of the access check and the data home, and creates the per-user folder when
 * that one is chosen.
 */
#include "vehicledb/DatabaseLocation.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "storage/Folders.h"

namespace kvx {

QString ChooseDatabasePath(const QString& programFolder, bool programFolderWritable,
                           const QString& dataHome) {
    const QString folder = programFolderWritable
                               ? programFolder
                               : QDir::cleanPath(dataHome) + QStringLiteral("/Ulmora/KVX7");
    return folder + QLatin1Char('/') + QLatin1String(kDatabaseFileName);
}

QString DatabaseFilePath() {
    const QString program = ProgramFolder();
    // SQLite writes its journal beside the file, so the folder itself must be writable.
    const bool writable = ::access(QFile::encodeName(program).constData(), W_OK) == 0;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is treated like an empty one and replaced by the XDG default of
    // ~/.local/share.
    if (dataHome.isEmpty() || !QDir::isAbsolutePath(dataHome))
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    const QString path = ChooseDatabasePath(program, writable, dataHome);
    // The program folder already exists, so only the per-user path needs mkpath; the result of
    // mkpath is not checked.
    if (!writable)
        QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

}  // namespace kvx
