#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>

namespace kvx {

// The system's calls on files as the storage code makes them.

// The path as the system's calls take it: in the encoding of file names, as QFile does.
QByteArray EncodedName(const QString& path);

// Syncs the folder that holds path, so that a file created or renamed there stays after a
// crash. Gives 0, or the errno value of the call that failed.
int SyncFolderOf(const QString& path);

// Whole reads and writes on an open file, retried when a signal cuts them short. Each gives 0,
// or the errno value of the call that failed.

// Writes size bytes of data at offset.
int WriteAllAt(int fd, const char* data, qsizetype size, off_t offset);
// Reads up to size bytes at offset into data, stopping early only at the file's end; got is the
// number read.
int ReadAt(int fd, char* data, qsizetype size, off_t offset, qsizetype& got);

}  // namespace kvx
