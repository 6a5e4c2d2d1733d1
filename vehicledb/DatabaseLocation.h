#pragma once

#include <QString>

namespace kvx {

inline constexpr char kDatabaseFileName[] = "database.db";

// Where "database.db" lives: in the program folder when the program may write there (a build
// folder, a portable install), else in the per-user data folder "<dataHome>/Ulmora/KVX7/" (an
// installed program's folder is read-only). dataHome is $XDG_DATA_HOME or its default.
QString ChooseDatabasePath(const QString& programFolder, bool programFolderWritable,
                           const QString& dataHome);

// The database file of this run; the per-user folder is created when it is the one chosen.
QString DatabaseFilePath();

}  // namespace kvx
