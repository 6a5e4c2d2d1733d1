// Reading a whole file the user or an administrator put in place (settings, language and
// configuration files, firmware images), with a bound on its size.
#pragma once

#include <QByteArray>
#include <QString>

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

}  // namespace kvx
