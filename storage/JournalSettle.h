#pragma once

#include <QString>

#include "storage/FileErrorText.h"
#include "storage/JournalFormat.h"

namespace kvx {

// What became of the save of a journal found later, once its file was looked at.
struct Settled {
    enum class Kind {
        Done,     // nothing left to undo, or no whole journal
        PutBack,  // the old content is back
        Waiting,  // the file cannot be reached or put back now (error)
        Changed,  // something else changed the file since
    };
    Kind kind = Kind::Done;
    QString file;  // empty when the journal could not be read
    int error = 0;
    FileAccess access = FileAccess::Read;  // Waiting: what failed, a read or a write
    QString change;                        // Changed: how, for the warning output
};

// Looks at the file of the locked journal open as journalFd and puts back the old content it
// keeps when the save left the file part-way (see JournalContent.h). The file at the journal's
// path is opened only when it is a regular file (never a device, a pipe or a link put in its
// place), and read only when its size is one the save may have left. Neither removes nor moves
// the journal: that is for the caller, by the outcome. Stops before its next piece of reading
// once abandoned is set (Waiting, ECANCELED).
Settled Settle(int journalFd, const Abandon* abandoned);

}  // namespace kvx
