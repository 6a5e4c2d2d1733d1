#pragma once

#include <QtGlobal>

#include "storage/JournalFormat.h"

namespace kvx {

// What a file rewritten in place holds, measured against the journal of its save, and the way
// back to its old content; both read the file and the journal in pieces.

enum class FileState {
    Old,      // the save changed nothing
    New,      // the save wrote its whole content
    Torn,     // sectors of both
    Changed,  // something else changed the file since
};

// The state of the file open as fileFd, of fileSize bytes (the old or the new size, else it was
// changed), by the journal open as journalFd. Each of its sectors must be all old or all new: the
// kernel writes a file's pages whole, so a save that was killed leaves its 4 KiB blocks whole,
// and a disk writes its 512-byte sectors whole, so a power cut tears a block only at a sector.
// Sets error when reading failed (ECANCELED once abandoned is set); the state given then means
// nothing.
FileState StateOf(int fileFd, qint64 fileSize, int journalFd, const JournalLayout& layout,
                  const Abandon* abandoned, int& error);

// Makes the file open as fileFd hold the old content again and syncs it. Only the 4 KiB blocks
// that differ are written, so that blocks never overwritten (a hole among them) need no room on
// a full disk. Gives 0, or the errno value that stopped it.
int PutBackOldContent(int fileFd, int journalFd, const JournalLayout& layout);

}  // namespace kvx
