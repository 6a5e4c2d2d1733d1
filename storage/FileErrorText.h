// Why a file could not be read or written, said in the interface language. The system's own text
// (in the language of the C library, English on most machines) follows only as a detail, so that
// a Russian box reads Russian and the exact cause is still there for whoever needs it.
#pragma once

#include <QString>

namespace kvx {

enum class FileAccess { Read, Write };

// "<cause> (<system text>)" for an errno value from reading or writing a file. The common causes
// are named: no permission, the disk is full, a read-only file system, the size limit, the folder
// does not exist (writing), the file does not exist (reading); any other error says that the
// file could not be read or written. The caller names the path, as its message already does.
// Without an errno value (0) only the cause is said.
QString FileErrorText(int error, FileAccess access);
// The same with a library's own text for the failure in brackets (SQLite's, the XLSX writer's),
// for a library that gives the system's errno value (error) or only says that it failed (0: the
// cause said is that the file could not be read or written).
QString FileErrorText(int error, FileAccess access, const QString& detail);

// The reason a save gives for an errno value: FileErrorText with the writing words.
QString FileErrorReason(int error);

}  // namespace kvx
