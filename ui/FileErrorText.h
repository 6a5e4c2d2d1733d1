// Why a file could not be read or written, said in the interface language. The system's own text
// (in the language of the C library, English on most machines) follows only as a detail, so that
// a Russian box reads Russian and the exact cause is still there for whoever needs it.
#pragma once

#include <QString>

class QFile;

namespace kvx {

enum class FileAccess { Read, Write };

// "<cause> (<system text>)" for an errno value from reading or writing a file. The common causes
// are named: no permission, the disk is full, a read-only file system, the folder does not exist
// (writing), the file does not exist (reading); any other error says that the file could not be
// read or written. The caller names the path, as its message already does.
QString FileErrorText(int error, FileAccess access);

// Opens path read-only into file as QFile::open would, keeping what QFile does not: the errno
// value when it fails. 0 on success.
int OpenForReading(QFile& file, const QString& path);

// The errno value of file's last failed read, taken right after that read; EIO when the system
// left none.
int LastReadError();

}  // namespace kvx
