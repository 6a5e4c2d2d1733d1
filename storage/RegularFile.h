// Reading a whole file the user or an administrator put in place (settings, language and
// configuration files, firmware images), with a bound on its size.
#pragma once

#include <sys/stat.h>

#include <QByteArray>
#include <QString>

#include "storage/Fd.h"

namespace kvx {

// Why a file was not read.
struct FileReadError {
    enum Kind {
        None,
        CannotOpen,  // the system refused to open it (not there, no permission, ...)
        NotAFile,    // a folder, a device, a named pipe or a socket
        TooLarge,    // larger than the bound
        CannotRead,  // the system failed while reading it
    };
    Kind kind = None;
    int systemError = 0;  // the errno value of CannotOpen and CannotRead
    qint64 bound = 0;     // the bound a TooLarge file passed
};

struct FileContents {
    QByteArray bytes;
    FileReadError error;
    bool ok() const { return error.kind == FileReadError::None; }
};

// Reads the whole of a regular file (a link to one is followed) of at most maxBytes bytes.
// Anything else is refused at once, without reading or waiting: a named pipe would hold the
// reader until somebody writes to it, and a device such as /dev/zero never ends. The size is
// checked before the first byte is read, and again by what is read, for a file that grows
// meanwhile.
FileContents ReadRegularFile(const QString& path, qint64 maxBytes);

// The reason in the current language: the system's error by its cause (FileErrorText), or that
// the file is no regular file or is larger than the bound.
QString FileReadErrorText(const FileReadError& error);

// Opens the regular file at name (encoded as file names are) with access (O_RDONLY or O_RDWR)
// without following a link and without waiting, and never anything else: it is looked at before
// it is opened, since opening a device can do something by itself (a serial port's control lines
// change), and what was opened must be what was looked at. st is the status of what stands
// there. An invalid descriptor when it was not opened: with error set to the system's errno value
// (EAGAIN: replaced between the look and the opening), or to 0 when it is no regular file.
Fd OpenRegularFile(const QByteArray& name, int access, struct stat& st, int& error);

}  // namespace kvx
