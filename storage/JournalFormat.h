#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <atomic>
#include <optional>

namespace kvx {

// The bytes of a save journal (see SaveJournal.h), written and read in pieces so that a journal
// of a large file takes little memory. A journal holds, in this order:
//   "KVX7 save journal 2\n";
//   the target's absolute path, encoded as file names are, after its length (32 bits);
//   the target's old size and the new content's size (64 bits each);
//   the old content;
//   a SHA-1 digest of each 512-byte sector of the new content;
//   a SHA-1 digest of everything before it.
// Numbers are little-endian. A journal of the tool's earlier version (a QDataStream of the magic
// "KVX7 save journal 1", the path, the file's device and inode numbers, the old content, the new
// size and a digest of each 4 KiB block of the new content, then a digest of it all) is read
// too: a save cut off just before the tool was updated still has its old content put back.

// Where the parts of a journal lie.
struct JournalLayout {
    QByteArray path;  // the target's absolute path, encoded as file names are
    qint64 oldSize = 0;
    qint64 newSize = 0;
    qint64 oldAt = 0;      // where the old content begins
    qint64 digestsAt = 0;  // where the digests of the new content begin
    qint64 unit = 0;       // the bytes of new content each digest covers

    qint64 DigestCount() const { return (newSize + unit - 1) / unit; }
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

// Writes a journal from its start, its digest computed as it goes. Each call gives 0, or the
// errno value of the write that failed.
class JournalWriter {
public:
    explicit JournalWriter(int fd) : fd_(fd) {}

    // The head of the journal of a save of path, whose file of oldSize bytes is to get newBytes;
    // layout is where its parts lie.
    int Head(const QByteArray& path, qint64 oldSize, qint64 newSize, JournalLayout& layout);
    int Append(const char* data, qsizetype size);
    // The digests of the new content's sectors.
    int NewContentDigests(const QByteArray& newBytes);
    // The journal's own digest, then the journal to the disk.
    int End();

private:
    int fd_;
    qint64 at_ = 0;
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};

}  // namespace kvx
