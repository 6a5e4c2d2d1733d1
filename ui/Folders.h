#pragma once

#include <QString>

namespace kvx {

// The folder of the program file, without a trailing delimiter. It holds "config.ini",
// "Defaults.xml", "database.db" and the folder "Language".
QString ProgramFolder();

// Replaces the program folder for the rest of the run. Tests use it to give the tool a folder of
// their own; the program itself never calls it.
void SetProgramFolder(const QString& folder);

}  // namespace kvx
