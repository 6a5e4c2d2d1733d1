#include "storage/JournalContent.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/FdIo.h"

namespace kvx {

namespace {

// The block a put-back writes or leaves: the page size of the file systems at hand.
constexpr qsizetype kBlock = 4096;

// Reads exactly size bytes at offset; a journal that ends before them was cut short since it was
// checked.
int ReadExactly(int fd, char* data, qsizetype size, qint64 offset) {
    qsizetype got = 0;
    if (const int error = ReadAt(fd, data, size, off_t(offset), got); error != 0)
        return error;
    return got == size ? 0 : EIO;
}

// The old content of [at, at + size) into old: its bytes, and zeros past its end (where a save of
// a longer content took room first).
int ReadOldPiece(int journalFd, const JournalLayout& layout, qint64 at, qsizetype size,
                 QByteArray& old) {
    const qsizetype inOld = qsizetype(std::clamp<qint64>(layout.oldSize - at, 0, size));
    std::memset(old.data() + inOld, 0, size_t(size - inOld));
    return ReadExactly(journalFd, old.data(), inOld, layout.oldAt + at);
}

}  // namespace

FileState StateOf(int fileFd, qint64 fileSize, int journalFd, const JournalLayout& layout,
                  const Abandon* abandoned, int& error) {
    error = 0;
    if (!layout.SizeWithinSave(fileSize))
        return FileState::Changed;
    const qint64 unit = layout.unit;
    const qint64 oldSize = layout.oldSize;
    const qint64 newSize = layout.newSize;
    const qint64 digestCount = layout.DigestCount();
    // The sector where the old content ends within a longer new one, and the digests of the new
    // bytes in it up to that end and past it.
    const qint64 oldEndSector =
        layout.oldEndDigestAt >= 0 && newSize > oldSize && oldSize % unit != 0
            ? oldSize / unit * unit
            : -1;
    char oldEndDigest[kJournalDigestSize];
    char oldEndTailDigest[kJournalDigestSize];
    if (oldEndSector >= 0 && ((error = ReadExactly(journalFd, oldEndDigest, kJournalDigestSize,
                                                   layout.oldEndDigestAt)) != 0 ||
                              (layout.oldEndTailDigestAt >= 0 &&
                               (error = ReadExactly(journalFd, oldEndTailDigest, kJournalDigestSize,
                                                    layout.oldEndTailDigestAt)) != 0)))
        return FileState::Changed;
    const auto digestOf = [](const char* bytes, qint64 size, const char* digest) {
        return QCryptographicHash::hash(QByteArrayView(bytes, size), QCryptographicHash::Sha1) ==
               QByteArrayView(digest, kJournalDigestSize);
    };
    bool allOld = fileSize == oldSize;
    bool allNew = fileSize == newSize;
    QByteArray now(kJournalPiece, Qt::Uninitialized);
    QByteArray old(kJournalPiece, Qt::Uninitialized);
    QByteArray digests(kJournalPiece / unit * kJournalDigestSize, Qt::Uninitialized);
    for (qint64 at = 0; at < fileSize; at += kJournalPiece) {
        if (abandoned != nullptr && *abandoned) {
            error = ECANCELED;
            return FileState::Changed;
        }
        const qsizetype size = qsizetype(std::min<qint64>(kJournalPiece, fileSize - at));
        qsizetype got = 0;
        if ((error = ReadAt(fileFd, now.data(), size, off_t(at), got)) != 0)
            return FileState::Changed;
        if (got != size)  // cut short meanwhile
            return FileState::Changed;
        if ((error = ReadOldPiece(journalFd, layout, at, size, old)) != 0)
            return FileState::Changed;
        const qint64 firstDigest = at / unit;
        const qint64 digestsHere =
            std::clamp<qint64>(digestCount - firstDigest, 0, (size + unit - 1) / unit);
        if ((error =
                 ReadExactly(journalFd, digests.data(), qsizetype(digestsHere * kJournalDigestSize),
                             layout.digestsAt + firstDigest * kJournalDigestSize)) != 0)
            return FileState::Changed;
        // Offsets within the piece: at is a multiple of the unit, so that only the file's last
        // sector may be cut short.
        for (qsizetype from = 0; from < size; from += unit) {
            const qsizetype end = qsizetype(std::min<qint64>(from + unit, size));
            const qint64 sector = at + from;
            const qint64 sectorEnd = at + end;
            const char* nowBytes = now.constData() + from;
            // The old bytes, and zeros past their end: room a longer save took first.
            const bool isOld =
                std::memcmp(nowBytes, old.constData() + from, size_t(end - from)) == 0;
            // Past the end of a shorter content: the old bytes, still there or written back, or
            // zeros (what the save's cut left of the sector where the new content ends, and room
            // a put-back took before its bytes reached the disk).
            const auto pastNewEnd = [&](qint64 first) {
                const char* bytes = now.constData() + (first - at);
                const size_t count = size_t(sectorEnd - first);
                return std::memcmp(bytes, old.constData() + (first - at), count) == 0 ||
                       (newSize < oldSize &&
                        std::all_of(bytes, bytes + count, [](char c) { return c == 0; }));
            };
            // The new content's sector, whole, and what may lie past the end of a shorter one.
            const qint64 newEnd = std::min(sector + unit, newSize);
            const qint64 digest = from / unit;
            const bool isNew = sector < newSize && sectorEnd >= newEnd && digest < digestsHere &&
                               digestOf(nowBytes, newEnd - sector,
                                        digests.constData() + digest * kJournalDigestSize) &&
                               pastNewEnd(newEnd);
            const bool zerosPastNewEnd =
                sector >= newSize && newSize < oldSize && pastNewEnd(sector);
            // In the sector where the old content ends, the bytes up to that end and past it.
            const bool atOldEnd = sector == oldEndSector;
            const qsizetype head = atOldEnd ? qsizetype(oldSize - sector) : 0;
            const auto oldPast = [&](qsizetype skip) {
                return std::memcmp(nowBytes + skip, old.constData() + from + skip,
                                   size_t(end - from - skip)) == 0;
            };
            // A file that ends within a sector at or past the old end, as a longer save leaves it
            // when the file took only part of its new size: what lies past the old end goes with
            // the put-back. It is room taken (zeros), or with an earlier version's journal new
            // bytes too; another program's bytes added to the old content are neither. Before
            // it, in the sector where the old content ends, the new bytes up to that end (the old
            // ones are isOld).
            const bool endsPastOldEnd = end - from < unit && sectorEnd >= oldSize &&
                                        (sector >= oldSize || atOldEnd) &&
                                        (!atOldEnd || digestOf(nowBytes, head, oldEndDigest)) &&
                                        (!layout.sizeTakenFirst || oldPast(head));
            // A put-back of a longer save cut off before it cut the file back: the old bytes up
            // to the old end, the new ones after it to the sector's end.
            const bool oldThenNew =
                atOldEnd && layout.oldEndTailDigestAt >= 0 &&
                sectorEnd == std::min(sector + unit, newSize) &&
                std::memcmp(nowBytes, old.constData() + from, size_t(head)) == 0 &&
                digestOf(nowBytes + head, sectorEnd - oldSize, oldEndTailDigest);
            if (!isOld && !isNew && !zerosPastNewEnd && !endsPastOldEnd && !oldThenNew)
                return FileState::Changed;
            allOld = allOld && isOld;
            allNew = allNew && isNew && newEnd == sectorEnd;
        }
    }
    return allOld ? FileState::Old : allNew ? FileState::New : FileState::Torn;
}

int PutBackOldContent(int fileFd, int journalFd, const JournalLayout& layout) {
    struct stat st {};
    if (::fstat(fileFd, &st) != 0)
        return errno;
    QByteArray now(kJournalPiece, Qt::Uninitialized);
    QByteArray old(kJournalPiece, Qt::Uninitialized);
    for (qint64 at = 0; at < layout.oldSize; at += kJournalPiece) {
        const qsizetype size = qsizetype(std::min<qint64>(kJournalPiece, layout.oldSize - at));
        if (const int error = ReadOldPiece(journalFd, layout, at, size, old); error != 0)
            return error;
        qsizetype got = 0;
        if (const int error = ReadAt(fileFd, now.data(), size, off_t(at), got); error != 0)
            return error;
        for (qsizetype from = 0; from < size; from += kBlock) {
            const qsizetype end = std::min(from + kBlock, size);
            if (end <= got && std::memcmp(now.constData() + from, old.constData() + from,
                                          size_t(end - from)) == 0)
                continue;
            if (const int error =
                    WriteAllAt(fileFd, old.constData() + from, end - from, off_t(at + from));
                error != 0)
                return error;
        }
    }
    if (qint64(st.st_size) != layout.oldSize && ::ftruncate(fileFd, off_t(layout.oldSize)) != 0)
        return errno;
    return ::fsync(fileFd) == 0 ? 0 : errno;
}

}  // namespace kvx
