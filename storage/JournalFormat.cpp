/*
 * Writes and reads save journals in pieces. JournalWriter writes the parts through Append, so the
 * running hash_ covers every byte before the final digest. The required order is Head, then the
 * old content through Append, then NewContentDigests, then End, because Head fixes the old
 * content's offset right after the head and the digests' offset oldSize bytes later. HeadReader
 * walks a journal from offset 0 within a size bound, taking fixed-width numbers and QDataStream
 * lengths. ReadHead and ReadEarlierHead fill a JournalLayout with offsets rather than content.
 * ReadJournalLayout bounds the reader to exclude the trailing digest, requires the head to end
 * exactly there, then DigestHolds hashes everything before it.
 */
#include "storage/JournalFormat.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QtEndian>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "storage/FdIo.h"

namespace kvx {

namespace {

constexpr char kMagic[] = "KVX7 save journal 4\n";
// Dropping the terminating NUL leaves the 20 bytes written to a journal.
constexpr qsizetype kMagicSize = sizeof kMagic - 1;
// The same with only the digest up to the old end, and without either; of the same size.
constexpr char kMagicOneOldEndDigest[] = "KVX7 save journal 3\n";
constexpr char kMagicWithoutOldEnd[] = "KVX7 save journal 2\n";
constexpr char kEarlierMagic[] = "KVX7 save journal 1";
// This magic has no newline: 19 bytes.
constexpr qsizetype kEarlierMagicSize = sizeof kEarlierMagic - 1;
constexpr qint64 kSector = 512;
constexpr qint64 kEarlierBlock = 4096;
// Longer paths, and sizes beyond, are no journal's: the bounds keep the sums below from
// overflowing.
constexpr quint32 kMaxPath = 4096;
// At 2^56 bytes, oldAt plus oldSize plus the digests stays far below qint64's limit.
constexpr quint64 kMaxSize = quint64(1) << 56;

// Reads a journal's head from its start, field by field.
class HeadReader {
public:
    // size is a bound: Take and Skip never go past it.
    HeadReader(int fd, qint64 size) : fd_(fd), size_(size) {}

    qint64 at() const { return at_; }
    int error() const { return error_; }
    // The journal is whole but cannot be read here.
    void Refuse(int error) { error_ = error; }

    // size bytes into out; false at the journal's end or on an error.
    bool Take(char* out, qint64 size) {
        // Compared as size > size_ - at_ so that at_ + size cannot overflow. A failed Take leaves
        // at_ unchanged.
        if (size < 0 || size > size_ - at_)
            return false;
        qsizetype got = 0;
        if ((error_ = ReadAt(fd_, out, qsizetype(size), off_t(at_), got)) != 0 || got != size)
            return false;
        at_ += size;
        return true;
    }
    bool Skip(qint64 size) {
        if (size < 0 || size > size_ - at_)
            return false;
        at_ += size;
        return true;
    }
    template <typename T>
    bool Little(T& value) {
        char bytes[sizeof(T)];
        if (!Take(bytes, sizeof bytes))
            return false;
        value = qFromLittleEndian<T>(bytes);
        return true;
    }
    template <typename T>
    bool Big(T& value) {
        char bytes[sizeof(T)];
        if (!Take(bytes, sizeof bytes))
            return false;
        value = qFromBigEndian<T>(bytes);
        return true;
    }
    // The length of a QDataStream's byte array.
    bool StreamedLength(quint64& length) {
        // A QDataStream QByteArray starts with a 32-bit big-endian length. 0xffffffff marks a null
        // array, and 0xfffffffe is followed by a 64-bit length.
        quint32 short_ = 0;
        if (!Big(short_))
            return false;
        if (short_ == 0xffffffffu) {  // a null array
            length = 0;
            return true;
        }
        if (short_ != 0xfffffffeu) {
            length = short_;
            return true;
        }
        qint64 long_ = 0;
        if (!Big(long_) || long_ < 0)
            return false;
        length = quint64(long_);
        return true;
    }

private:
    int fd_;
    qint64 size_;
    qint64 at_ = 0;
    int error_ = 0;
};

// Reads the head into layout; pathOnly: up to the target's path.
bool ReadHead(HeadReader& in, JournalLayout& layout, bool pathOnly) {
    char magic[kMagicSize];
    if (!in.Take(magic, kMagicSize))
        return false;
    const auto is = [&magic](const char* known) {
        return std::memcmp(magic, known, kMagicSize) == 0;
    };
    // 2 for the version 4 magic, 1 for version 3, 0 for version 2 or anything else.
    const int oldEndDigests = is(kMagic) ? 2 : is(kMagicOneOldEndDigest) ? 1 : 0;
    if (oldEndDigests == 0 && !is(kMagicWithoutOldEnd)) {
        // A format of a later version (the tool was downgraded): its journal may be the only
        // copy of a torn file's old content, so it is kept for that version, not taken for one
        // cut off while it was written.
        if (std::memcmp(magic, kMagic, kMagicSize - 2) == 0)
            in.Refuse(ENOTSUP);
        return false;
    }
    quint32 pathSize = 0;
    quint64 oldSize = 0;
    quint64 newSize = 0;
    if (!in.Little(pathSize) || pathSize > kMaxPath)
        return false;
    layout.path.resize(pathSize);
    if (!in.Take(layout.path.data(), pathSize))
        return false;
    if (pathOnly)
        return true;
    if (!in.Little(oldSize) || !in.Little(newSize) || oldSize > kMaxSize || newSize > kMaxSize)
        return false;
    layout.oldSize = qint64(oldSize);
    layout.newSize = qint64(newSize);
    layout.unit = kSector;
    layout.oldAt = in.at();
    layout.digestsAt = layout.oldAt + layout.oldSize;
    // With 512-byte units, a newSize of 1000 gives 2 digests, so 40 bytes are skipped.
    if (!in.Skip(layout.oldSize) || !in.Skip(layout.DigestCount() * kJournalDigestSize))
        return false;
    if (oldEndDigests == 0)
        return true;
    // Version 3 has one digest here. Version 4 has two in a row, and only version 4 marks the size
    // as taken first.
    layout.oldEndDigestAt = in.at();
    if (oldEndDigests == 2) {
        layout.oldEndTailDigestAt = layout.oldEndDigestAt + kJournalDigestSize;
        layout.sizeTakenFirst = true;
    }
    return in.Skip(oldEndDigests * kJournalDigestSize);
}

// Called whenever the first byte is not 'K'. In this format the first byte is the high byte of the
// 32-bit length 19, which is 0.
bool ReadEarlierHead(HeadReader& in, JournalLayout& layout, bool pathOnly) {
    quint64 length = 0;
    char magic[kEarlierMagicSize];
    if (!in.StreamedLength(length) || length != kEarlierMagicSize ||
        !in.Take(magic, kEarlierMagicSize) ||
        std::memcmp(magic, kEarlierMagic, kEarlierMagicSize) != 0)
        return false;
    quint64 device = 0;
    quint64 inode = 0;
    if (!in.StreamedLength(length) || length > kMaxPath)
        return false;
    layout.path.resize(qsizetype(length));
    if (!in.Take(layout.path.data(), qint64(length)))
        return false;
    if (pathOnly)
        return true;
    // The numbers of the file's device and inode are not looked at: a remount changes them.
    if (!in.Big(device) || !in.Big(inode) || !in.StreamedLength(length) || length > kMaxSize)
        return false;
    layout.oldSize = qint64(length);
    layout.oldAt = in.at();
    qint64 newSize = 0;
    if (!in.Skip(layout.oldSize) || !in.Big(newSize) || newSize < 0 ||
        quint64(newSize) > kMaxSize || !in.StreamedLength(length))
        return false;
    layout.newSize = newSize;
    layout.unit = kEarlierBlock;
    layout.digestsAt = in.at();
    // The stream's digest array must hold exactly DigestCount digests: a newSize of 5000 with
    // 4096-byte units needs 2, i.e. 40 bytes.
    return length == quint64(layout.DigestCount() * kJournalDigestSize) && in.Skip(qint64(length));
}

// Whether the journal's last bytes are the digest of all before them.
bool DigestHolds(int fd, qint64 size, const Abandon* abandoned, int& error) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QByteArray piece(kJournalPiece, Qt::Uninitialized);
    // Hashes bytes [0, size - 20) in 64 KiB pieces and checks abandoned before each piece. A short
    // read gives false with error 0, i.e. no whole journal.
    const qint64 body = size - kJournalDigestSize;
    for (qint64 at = 0; at < body; at += kJournalPiece) {
        if (abandoned != nullptr && *abandoned) {
            error = ECANCELED;
            return false;
        }
        const qsizetype want = qsizetype(std::min<qint64>(kJournalPiece, body - at));
        qsizetype got = 0;
        if ((error = ReadAt(fd, piece.data(), want, off_t(at), got)) != 0)
            return false;
        if (got != want)
            return false;
        hash.addData(QByteArrayView(piece.constData(), got));
    }
    char kept[kJournalDigestSize];
    qsizetype got = 0;
    if ((error = ReadAt(fd, kept, kJournalDigestSize, off_t(body), got)) != 0)
        return false;
    return got == kJournalDigestSize &&
           hash.resultView() == QByteArrayView(kept, kJournalDigestSize);
}

// Reads the head of the journal open as fd through head, in the format its first byte tells.
bool ReadAnyHead(int fd, HeadReader& head, JournalLayout& layout, bool pathOnly, int& error) {
    char first = 0;
    qsizetype got = 0;
    if ((error = ReadAt(fd, &first, 1, 0, got)) != 0 || got != 1)
        return false;
    // The first byte chooses the parser; HeadReader starts at offset 0, so it reads that byte
    // again.
    return first == kMagic[0] ? ReadHead(head, layout, pathOnly)
                              : ReadEarlierHead(head, layout, pathOnly);
}

}  // namespace

QByteArray ReadJournalTarget(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    // Bounded by the whole file size, because a running save may not have written the digest yet.
    HeadReader head(fd, qint64(st.st_size));
    JournalLayout layout;
    int error = 0;
    return ReadAnyHead(fd, head, layout, true, error) ? layout.path : QByteArray();
}

std::optional<JournalLayout> ReadJournalLayout(int fd, const Abandon* abandoned, int& error) {
    error = 0;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    const qint64 size = qint64(st.st_size);
    // A file shorter than a digest is no whole journal: error stays 0.
    if (size < kJournalDigestSize)
        return std::nullopt;
    JournalLayout layout;
    // The bound excludes the final digest, so no head field can reach into it.
    HeadReader head(fd, size - kJournalDigestSize);
    const bool read = ReadAnyHead(fd, head, layout, false, error);
    if (error != 0)
        return std::nullopt;
    // Bytes between the head's end and the digest make it no journal. head.error() is ENOTSUP for
    // a later format, or a read error, otherwise 0.
    if (!read || head.at() != size - kJournalDigestSize) {
        error = head.error();
        return std::nullopt;
    }
    if (!DigestHolds(fd, size, abandoned, error))
        return std::nullopt;
    return layout;
}

// at_ and hash_ advance only after a whole write, so a failed call leaves them as they were.
int JournalWriter::Append(const char* data, qsizetype size) {
    if (const int error = WriteAllAt(fd_, data, size, off_t(at_)); error != 0)
        return error;
    hash_.addData(QByteArrayView(data, size));
    at_ += size;
    return 0;
}

// Offsets are computed from at_, so Head must come first to match what readers expect at offset 0.
int JournalWriter::Head(const QByteArray& path, qint64 oldSize, qint64 newSize,
                        JournalLayout& layout) {
    QByteArray head(kMagic, kMagicSize);
    char number[8];
    qToLittleEndian<quint32>(quint32(path.size()), number);
    head.append(number, 4);
    head += path;
    qToLittleEndian<quint64>(quint64(oldSize), number);
    head.append(number, 8);
    qToLittleEndian<quint64>(quint64(newSize), number);
    head.append(number, 8);
    layout = JournalLayout{.path = path,
                           .oldSize = oldSize,
                           .newSize = newSize,
                           .oldAt = at_ + head.size(),
                           .digestsAt = at_ + head.size() + oldSize,
                           .unit = kSector};
    layout.oldEndDigestAt = layout.digestsAt + layout.DigestCount() * kJournalDigestSize;
    layout.oldEndTailDigestAt = layout.oldEndDigestAt + kJournalDigestSize;
    layout.sizeTakenFirst = true;
    return Append(head.constData(), head.size());
}

int JournalWriter::NewContentDigests(const QByteArray& newBytes, qint64 oldSize) {
    QByteArray digests;
    digests.reserve(kJournalPiece);
    // One digest per 512-byte sector, the last possibly shorter. They are flushed whenever another
    // 20 bytes would pass 64 KiB.
    for (qsizetype at = 0; at < newBytes.size(); at += kSector) {
        digests += QCryptographicHash::hash(
            QByteArrayView(newBytes).sliced(at, std::min<qsizetype>(kSector, newBytes.size() - at)),
            QCryptographicHash::Sha1);
        if (digests.size() + kJournalDigestSize > kJournalPiece) {
            if (const int error = Append(digests.constData(), digests.size()); error != 0)
                return error;
            digests.resize(0);
        }
    }
    const qsizetype size = newBytes.size();
    // For an oldSize of 1000 and 1500 new bytes: from 512, oldEnd 1000, to 1024, giving digests of
    // [512,1000) and [1000,1024). For an oldSize of 1024, the first range is empty; for an oldSize
    // of 2000, both are.
    const qsizetype from = qsizetype(std::min<qint64>(oldSize / kSector * kSector, size));
    const qsizetype oldEnd = qsizetype(std::min<qint64>(oldSize, size));
    const qsizetype to = std::min<qsizetype>(from + kSector, size);
    for (const auto& [first, last] : {std::pair{from, oldEnd}, std::pair{oldEnd, to}})
        digests += QCryptographicHash::hash(QByteArrayView(newBytes).sliced(first, last - first),
                                            QCryptographicHash::Sha1);
    return Append(digests.constData(), digests.size());
}

int JournalWriter::End() {
    // The digest covers every appended byte but is not added to hash_ itself; fsync then puts the
    // journal on the disk.
    const QByteArray digest = hash_.result();
    if (const int error = WriteAllAt(fd_, digest.constData(), digest.size(), off_t(at_));
        error != 0)
        return error;
    at_ += digest.size();
    return ::fsync(fd_) == 0 ? 0 : errno;
}

}  // namespace kvx
