#pragma once

#include <sys/types.h>

#include <QByteArray>

namespace kvx {

// Whole reads and writes on an open file, retried when a signal cuts them short. Each gives 0,
// or the errno value of the call that failed.

// Writes size bytes of data at offset.
int WriteAllAt(int fd, const char* data, qsizetype size, off_t offset);
// Reads the file from its start to its end into out.
int ReadAllFrom(int fd, QByteArray& out);

}  // namespace kvx
