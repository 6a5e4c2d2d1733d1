#include "storage/SaveJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "storage/FileLog.h"
#include "storage/Folders.h"
#include "ui/Language.h"

namespace kvx {

namespace {

constexpr char kMagic[] = "KVX7 save journal 1";
constexpr char kSuffix[] = ".kvx7-journal";
constexpr auto kDigest = QCryptographicHash::Sha1;
constexpr qsizetype kDigestSize = 20;
// The page size of the file systems at hand: the kernel writes a file's pages whole, so a rewrite
// cut off by killing the tool leaves each block all old or all new. A power cut may tear a block
// at a disk sector; such a block is neither, and the file then counts as changed.
constexpr qsizetype kBlock = 4096;

// The journal of a save of the file at absoluteTarget, in folder (the cache folder).
QString JournalPathOf(const QString& folder, const QString& absoluteTarget) {
    return folder +
           QString::fromLatin1(
               QCryptographicHash::hash(EncodedName(absoluteTarget), kDigest).toHex()) +
           QLatin1String(kSuffix);
}

// What a journal keeps of one save.
struct Kept {
    QByteArray path;
    quint64 device = 0;
    quint64 inode = 0;
    QByteArray old;
    qint64 newSize = 0;
    QByteArray newDigests;  // one per block of the new content
};

QByteArray BlockDigests(const QByteArray& bytes) {
    QByteArray digests;
    for (qsizetype at = 0; at < bytes.size(); at += kBlock)
        digests += QCryptographicHash::hash(
            QByteArrayView(bytes).sliced(at, std::min(kBlock, bytes.size() - at)), kDigest);
    return digests;
}

QByteArray Serialized(const Kept& kept) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_4);
        out << QByteArray(kMagic) << kept.path << kept.device << kept.inode << kept.old
            << kept.newSize << kept.newDigests;
    }
    bytes += QCryptographicHash::hash(bytes, kDigest);
    return bytes;
}

// A journal cut off while it was written fails its digest: its save had not touched the file.
std::optional<Kept> Parsed(const QByteArray& bytes) {
    if (bytes.size() < kDigestSize)
        return std::nullopt;
    const QByteArrayView body = QByteArrayView(bytes).chopped(kDigestSize);
    if (QCryptographicHash::hash(body, kDigest) != QByteArrayView(bytes).last(kDigestSize))
        return std::nullopt;
    const QByteArray copy = body.toByteArray();
    QDataStream in(copy);
    in.setVersion(QDataStream::Qt_6_4);
    QByteArray magic;
    Kept kept;
    in >> magic >> kept.path >> kept.device >> kept.inode >> kept.old >> kept.newSize >>
        kept.newDigests;
    if (in.status() != QDataStream::Ok || magic != kMagic || !in.atEnd() || kept.newSize < 0)
        return std::nullopt;
    return kept;
}

// Whether now[from, to) is what the old content holds there: the old bytes, and zeros past its
// end (where room for a longer content was taken).
bool IsOldAt(const QByteArray& now, const QByteArray& old, qsizetype from, qsizetype to) {
    const qsizetype inOld = std::clamp(old.size(), from, to);
    return std::memcmp(now.constData() + from, old.constData() + from, size_t(inOld - from)) == 0 &&
           std::all_of(now.constData() + inOld, now.constData() + to,
                       [](char c) { return c == 0; });
}

enum class FileState {
    Old,      // the save changed nothing
    New,      // the save wrote its whole content
    Torn,     // blocks of both
    Changed,  // something else changed the file since
};

FileState StateOf(const QByteArray& now, const Kept& kept) {
    const qsizetype oldSize = kept.old.size();
    const qsizetype newSize = qsizetype(kept.newSize);
    if (now.size() != oldSize && now.size() != newSize)
        return FileState::Changed;
    bool allOld = now.size() == oldSize;
    bool allNew = now.size() == newSize;
    for (qsizetype at = 0, block = 0; at < now.size(); at += kBlock, ++block) {
        const qsizetype end = std::min(at + kBlock, now.size());
        const bool old = IsOldAt(now, kept.old, at, end);
        // A block of the new content; the one where a shorter content ends may still hold the
        // old bytes after it.
        const qsizetype newEnd = std::min(end, newSize);
        const bool isNew =
            at < newSize && (block + 1) * kDigestSize <= kept.newDigests.size() &&
            QCryptographicHash::hash(QByteArrayView(now).sliced(at, newEnd - at), kDigest) ==
                QByteArrayView(kept.newDigests).sliced(block * kDigestSize, kDigestSize) &&
            IsOldAt(now, kept.old, newEnd, end);
        if (!old && !isNew)
            return FileState::Changed;
        allOld = allOld && old;
        allNew = allNew && isNew && newEnd == end;
    }
    return allOld ? FileState::Old : allNew ? FileState::New : FileState::Torn;
}

// Opens the journal at path and locks it. wait: wait while another save holds it, else fail with
// EWOULDBLOCK; create: make it when it is missing, else fail with ENOENT.
Fd LockJournal(const QByteArray& path, bool wait, bool create, int& error) {
    for (;;) {
        Fd fd(::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0),
                     0600));
        if (!fd) {
            error = errno;
            return fd;
        }
        int locked = 0;
        while ((locked = ::flock(fd.get(), LOCK_EX | (wait ? 0 : LOCK_NB))) != 0 &&
               errno == EINTR) {
        }
        if (locked != 0) {
            error = errno;
            return Fd(-1);
        }
        // The save that held it may have removed it meanwhile: only the file the name gives now
        // is the journal.
        struct stat opened {};
        struct stat named {};
        const bool isNamed = ::lstat(path.constData(), &named) == 0;
        if (!isNamed && !create) {
            error = ENOENT;
            return Fd(-1);
        }
        if (isNamed && ::fstat(fd.get(), &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino)
            return fd;
    }
}

// Makes the file open as fd hold old again. Only the blocks that differ are written, so that
// blocks never overwritten (a hole among them) need no room on a full disk.
int Restore(int fd, const QByteArray& old) {
    QByteArray now;
    if (const int error = ReadAllFrom(fd, now); error != 0)
        return error;
    for (qsizetype at = 0; at < old.size(); at += kBlock) {
        const qsizetype end = std::min(at + kBlock, old.size());
        if (end <= now.size() && IsOldAt(now, old, at, end))
            continue;
        if (const int error = WriteAllAt(fd, old.constData() + at, end - at, off_t(at)); error != 0)
            return error;
    }
    if (now.size() != old.size() && ::ftruncate(fd, off_t(old.size())) != 0)
        return errno;
    return ::fsync(fd) == 0 ? 0 : errno;
}

enum class Recovery {
    None,     // no save was cut off, or nothing of it is left to undo
    PutBack,  // the old content is back
    Failed,   // it is there to put back, and could not be: the journal must stay
};

// Puts back what the locked journal keeps, when its file was left torn.
Recovery PutBackKept(int journalFd, int& error) {
    QByteArray bytes;
    if (error = ReadAllFrom(journalFd, bytes); error != 0) {
        qCWarning(lcFiles) << "Cannot read a save journal:" << FileErrorReason(error);
        return Recovery::Failed;
    }
    const std::optional<Kept> kept = Parsed(bytes);
    if (!kept)
        return Recovery::None;
    const QString target = QFile::decodeName(kept->path);
    const Fd file(::open(kept->path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    struct stat st {};
    if (!file || ::fstat(file.get(), &st) != 0) {
        error = errno;
        if (error == ENOENT) {
            qCWarning(lcFiles).noquote()
                << QStringLiteral("%1 is gone: the old content kept by its cut-off save is dropped")
                       .arg(target);
            return Recovery::None;
        }
        qCWarning(lcFiles).noquote() << QStringLiteral(
                                            "Cannot put back the old content of %1, whose save "
                                            "was cut off: %2")
                                            .arg(target, FileErrorReason(error));
        return Recovery::Failed;
    }
    QByteArray now;
    if (error = ReadAllFrom(file.get(), now); error != 0) {
        qCWarning(lcFiles).noquote()
            << QStringLiteral("Cannot read %1: %2").arg(target, FileErrorReason(error));
        return Recovery::Failed;
    }
    if (quint64(st.st_dev) != kept->device || quint64(st.st_ino) != kept->inode) {
        qCWarning(lcFiles).noquote() << QStringLiteral(
                                            "%1 was replaced since its save was cut off: the old "
                                            "content kept is dropped")
                                            .arg(target);
        return Recovery::None;
    }
    switch (StateOf(now, *kept)) {
        case FileState::Old:
        case FileState::New:
            return Recovery::None;
        case FileState::Changed:
            qCWarning(lcFiles).noquote() << QStringLiteral(
                                                "%1 was changed since its save was cut off: it "
                                                "is left as it is")
                                                .arg(target);
            return Recovery::None;
        case FileState::Torn:
            break;
    }
    if (error = Restore(file.get(), kept->old); error != 0) {
        qCWarning(lcFiles).noquote() << QStringLiteral(
                                            "Cannot put back the old content of %1, whose save "
                                            "was cut off: %2")
                                            .arg(target, FileErrorReason(error));
        return Recovery::Failed;
    }
    qCWarning(lcFiles).noquote()
        << QStringLiteral("Put back the old content of %1: its save was cut off part-way")
               .arg(target);
    return Recovery::PutBack;
}

// Recovers from the journal at path unless a running save holds it; removes it unless the old
// content it keeps could not be put back.
Recovery RecoverFrom(const QString& path) {
    const QByteArray native = EncodedName(path);
    int error = 0;
    const Fd fd = LockJournal(native, false, false, error);
    if (!fd)
        return Recovery::None;
    const Recovery result = PutBackKept(fd.get(), error);
    if (result != Recovery::Failed)
        ::unlink(native.constData());
    return result;
}

QString JournalFailure(int error) {
    return GetLangText(QStringLiteral("SaveJournalFailed"),
                       QStringLiteral("не удалось отложить прежнее содержимое файла в папку %1: "
                                      "%2"))
        .arg(CacheFolderPath(), FileErrorReason(error));
}

}  // namespace

std::optional<SaveJournal> SaveJournal::Begin(const QString& target, int targetFd,
                                              const QByteArray& newBytes, QString& reason) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    QString path = JournalPathOf(GetCacheFolder(), absolute);
    const QByteArray native = EncodedName(path);
    int error = 0;
    Fd fd = LockJournal(native, true, true, error);
    if (!fd) {
        reason = JournalFailure(error);
        return std::nullopt;
    }
    // The journal keeps the only whole copy of what an earlier save left torn.
    if (PutBackKept(fd.get(), error) == Recovery::Failed) {
        reason = FileErrorReason(error);
        return std::nullopt;
    }
    Kept kept;
    kept.path = EncodedName(absolute);
    kept.newSize = newBytes.size();
    kept.newDigests = BlockDigests(newBytes);
    struct stat st {};
    if (::fstat(targetFd, &st) != 0 || (error = ReadAllFrom(targetFd, kept.old)) != 0) {
        reason = FileErrorReason(error != 0 ? error : errno);
        ::ftruncate(fd.get(), 0);
        ::unlink(native.constData());
        return std::nullopt;
    }
    kept.device = quint64(st.st_dev);
    kept.inode = quint64(st.st_ino);
    const QByteArray bytes = Serialized(kept);
    if (::ftruncate(fd.get(), 0) != 0)
        error = errno;
    else if (error = WriteAllAt(fd.get(), bytes.constData(), bytes.size(), 0); error == 0)
        error = ::fsync(fd.get()) == 0 ? SyncFolderOf(path) : errno;
    if (error != 0) {
        ::unlink(native.constData());
        reason = JournalFailure(error);
        return std::nullopt;
    }
    return SaveJournal(std::move(path), std::move(fd), std::move(kept.old));
}

void SaveJournal::Finish() {
    // Emptied first: should the name stay, an empty journal puts nothing back over the new
    // content.
    static_cast<void>(::ftruncate(fd_.get(), 0));
    ::unlink(EncodedName(path_).constData());
}

int SaveJournal::PutBack(int targetFd) {
    const int error = Restore(targetFd, old_);
    if (error == 0)
        Finish();
    return error;
}

void RecoverCutOffSave(const QString& target) {
    const QString path = JournalPathOf(CacheFolderPath(), QFileInfo(target).absoluteFilePath());
    if (QFileInfo::exists(path))
        RecoverFrom(path);
}

int RecoverCutOffSaves() {
    const QString folder = CacheFolderPath();
    DIR* dir = ::opendir(EncodedName(folder).constData());
    if (dir == nullptr)
        return 0;
    QStringList journals;
    while (const dirent* entry = ::readdir(dir)) {
        const QString name = QFile::decodeName(entry->d_name);
        if (name.endsWith(QLatin1String(kSuffix)))
            journals.append(folder + name);
    }
    ::closedir(dir);
    int putBack = 0;
    for (const QString& path : journals) {
        if (RecoverFrom(path) == Recovery::PutBack)
            ++putBack;
    }
    return putBack;
}

}  // namespace kvx
