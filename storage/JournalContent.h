#pragma once

#include <QtGlobal>

#include "storage/JournalFormat.h"

namespace kvx {

// What a file rewritten in place holds, measured against the journal of its save, and the way
// back to its old content; both read the file and the journal in pieces.

enum class FileState {
    Old,      // the save changed nothing
    New,      // the save wrote its whole content
    Torn,     // what the save, or a put-back of it, left part-way
    Changed,  // something else changed the file since
};

// The state of the file open as fileFd, of fileSize bytes, by the journal open as journalFd.
// A file the save left part-way has a size between the old and the new one, and each of its
// 512-byte sectors holds the old bytes, the new ones, or zeros past the old end (or past the end
// of a shorter new content, which a put-back grows back): the kernel
// writes a file's pages whole, so a save that was killed leaves its 4 KiB blocks whole, and a
// disk writes its sectors whole, so a power cut tears a block only at a sector. Its size is
// another matter: where room cannot be taken at once (ext2, ext3, some shares) the C library
// takes it block by block, writing zeros, so a killed save may leave any size in between. The
// save has the new size on the disk before it writes a new byte, so what lies past the old end
// in a last sector cut short is zeros (with an earlier version's journal, new bytes too); before
// the old end, in the sector where the old content ends, the journal keeps a digest of the new
// bytes up to that end, and one of those past it for a put-back of a longer save cut off before
// it cut the file back. Anything else is another program's change.
// Sets error when reading failed (ECANCELED once abandoned is set); the state given then means
// nothing.
FileState StateOf(int fileFd, qint64 fileSize, int journalFd, const JournalLayout& layout,
                  const Abandon* abandoned, int& error);

// Makes the file open as fileFd hold the old content again and syncs it. Only the 4 KiB blocks
// that differ are written, so that blocks never overwritten (a hole among them) need no room on
// a full disk. Gives 0, or the errno value that stopped it.
int PutBackOldContent(int fileFd, int journalFd, const JournalLayout& layout);

}  // namespace kvx
