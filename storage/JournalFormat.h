#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <atomic>
#include <optional>

namespace kvx {

// The bytes of a save journal (see SaveJournal.h), written and read in pieces so that a journal
// of a large file takes little memory. A journal holds, in this order:
//   "KVX7 save journal 4\n";
//   the target's absolute path, encoded as file names are, after its length (32 bits);
//   the target's old size and the new content's size (64 bits each);
//   the old content;
//   a SHA-1 digest of each 512-byte sector of the new content;
//   a SHA-1 digest of the new content's bytes in the sector where the old content ends, up to
//   that end (what a longer save leaves there when the file kept its old size), then of its
//   bytes from that end to the sector's end (what a put-back of a longer save leaves there
//   before it cuts the file back);
//   a SHA-1 digest of everything before it.
// Numbers are little-endian. The save that writes such a journal has its file take the new size
// on the disk before it writes a byte of the new content. Journals of magic
// "KVX7 save journal 3\n" (the same with only the digest up to the old end, of a save that did not
// take the new size first) and "KVX7 save journal 2\n" (without either) are read too, and so is one
// of the tool's earlier version (a QDataStream of the magic "KVX7 save journal 1", the path, the
// file's device and inode numbers, the old content, the new size and a digest of each 4 KiB block
// of the new content, then a digest of it all): a save cut off just before the tool was updated
// still has its old content put back.

// Where the parts of a journal lie.
struct JournalLayout {
    QByteArray path;  // the target's absolute path, encoded as file names are
    qint64 oldSize = 0;
    qint64 newSize = 0;
    qint64 oldAt = 0;      // where the old content begins
    qint64 digestsAt = 0;  // where the digests of the new content begin
    qint64 unit = 0;       // the bytes of new content each digest covers
    // Where the digests of the new bytes in the sector where the old content ends lie (up to that
    // end, then past it); -1 in journals without them.
    qint64 oldEndDigestAt = -1;
    qint64 oldEndTailDigestAt = -1;
    // Whether the save took the new size on the disk before it wrote a new byte, so that bytes
    // it left past the old end in a file cut short are zeros (room taken); in the journals of
    // earlier versions they may be new bytes too.
    bool sizeTakenFirst = false;

    qint64 DigestCount() const { return (newSize + unit - 1) / unit; }
    // Whether a file of size bytes may be what the save left, or a put-back of it: a size
    // between the old and the new one, which a file takes step by step where room cannot be
    // taken at once, or where a power cut kept only some of its size changes.
    bool SizeWithinSave(qint64 size) const {
        return size >= std::min(oldSize, newSize) && size <= std::max(oldSize, newSize);
    }
};

// The bytes of a file or a journal handled at once.
inline constexpr qsizetype kJournalPiece = 64 * 1024;
inline constexpr qsizetype kJournalDigestSize = 20;

// Set by the one who waits for work that must stop at its next piece.
using Abandon = std::atomic<bool>;

// Reads where the parts of the journal open as fd lie and checks its digest. Gives nothing when
// it holds no whole journal (one cut off while it was written, or no journal at all), with error
// 0, or when reading failed, with error set (ECANCELED once abandoned is set).
std::optional<JournalLayout> ReadJournalLayout(int fd, const Abandon* abandoned, int& error);
// The target's path from the head of the journal open as fd alone, for naming the file of a
// journal that a running save holds (whose rest may not be written yet); empty when its head
// cannot be read.
QByteArray ReadJournalTarget(int fd);

// Writes a journal from its start, its digest computed as it goes. Each call gives 0, or the
// errno value of the write that failed.
class JournalWriter {
public:
    explicit JournalWriter(int fd) : fd_(fd) {}

    // The head of the journal of a save of path, whose file of oldSize bytes is to get newBytes;
    // layout is where its parts lie.
    int Head(const QByteArray& path, qint64 oldSize, qint64 newSize, JournalLayout& layout);
    int Append(const char* data, qsizetype size);
    // The digests of the new content's sectors, then of its bytes in the sector where the old
    // content of oldSize bytes ends: up to that end, and from it to the sector's end.
    int NewContentDigests(const QByteArray& newBytes, qint64 oldSize);
    // The journal's own digest, then the journal to the disk.
    int End();

private:
    int fd_;
    qint64 at_ = 0;
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};

}  // namespace kvx
