#include "storage/AtomicFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <functional>
#include <limits>
#include <optional>
#include <utility>

#include "storage/Fd.h"
#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "storage/RecoveryRun.h"
#include "storage/RegularFile.h"
#include "storage/SaveJournal.h"
#include "storage/SaveTarget.h"
#include "text/LangText.h"

namespace kvx {

namespace {

constexpr int kRandomLength = 6;
constexpr auto kRandomAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// A file name holds at most 255 bytes; the prefix's own characters and the random end take 13.
constexpr qsizetype kMaxNameBytesInPrefix = 255 - 13;

// Whether a folder entry is a temporary file of the target whose TemporaryPrefix is prefix.
bool IsTemporaryName(const QString& entryName, const QString& prefix) {
    if (entryName.size() != prefix.size() + kRandomLength || !entryName.startsWith(prefix))
        return false;
    for (const QChar c : QStringView(entryName).sliced(prefix.size())) {
        if (c.unicode() > 127 || std::strchr(kRandomAlphabet, char(c.unicode())) == nullptr)
            return false;
    }
    return true;
}

QString WriteAll(int fd, const QByteArray& bytes) {
    const int error = WriteAllAt(fd, bytes.constData(), bytes.size(), 0);
    return error == 0 ? QString() : FileErrorReason(error);
}

// Removes the temporary files of folder that isTemporary picks, that no running save holds
// and that are at least minAge seconds old; the number removed.
int RemoveStale(const QString& folder, const std::function<bool(const QString&)>& isTemporary,
                int minAge) {
    DIR* dir = ::opendir(EncodedName(folder).constData());
    if (dir == nullptr)
        return 0;
    QStringList candidates;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (isTemporary(name))
            candidates.append(name);
    }
    ::closedir(dir);

    const std::time_t now = std::time(nullptr);
    int removed = 0;
    for (const QString& name : candidates) {
        const QByteArray path = EncodedName(folder + u'/' + name);
        struct stat st {};
        if (::lstat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode) ||
            now - st.st_mtime < minAge)
            continue;
        Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        struct stat opened {};
        // A running save holds its lock; the file must still be the one looked at.
        if (!fd || ::flock(fd.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(fd.get(), &opened) != 0 ||
            opened.st_ino != st.st_ino || opened.st_dev != st.st_dev)
            continue;
        if (::unlink(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

// Whether name still names the file open as fd.
bool NamesFile(const QByteArray& name, int fd) {
    struct stat named {};
    struct stat opened {};
    return ::lstat(name.constData(), &named) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_ino == opened.st_ino && named.st_dev == opened.st_dev;
}

}  // namespace

mode_t FileCreationMask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

Fd CreateTemporaryBeside(const QString& targetPath, QString& createdPath) {
    const QFileInfo target(targetPath);
    const QString prefix = target.absolutePath() + u'/' + TemporaryPrefix(target.fileName());
    for (int attempt = 0; attempt < 100; ++attempt) {
        QString path = prefix;
        for (int i = 0; i < kRandomLength; ++i)
            path += QLatin1Char(kRandomAlphabet[QRandomGenerator::global()->bounded(62)]);
        // Private until it takes the target's mode, so that the new content of a private file
        // is never readable by others, a killed save's leftover neither.
        const QByteArray name = EncodedName(path);
        Fd fd(::open(name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd) {
            if (errno == EEXIST)
                continue;
            return fd;
        }
        // Held until the file is renamed or removed: a save's cleaning removes only files that
        // nobody holds, whatever their age. Between its creation and this lock the file may
        // have been taken for a leftover (its cleaner holds it, or has removed it already); a
        // file system without locks keeps it unlocked, and the cleaning passes it by.
        if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EWOULDBLOCK)
                continue;
        } else if (!NamesFile(name, fd.get())) {
            continue;
        }
        createdPath = std::move(path);
        return fd;
    }
    errno = EEXIST;
    return Fd(-1);
}

namespace {

// The temporary file of one save: created beside the target, locked while it lives, removed
// unless it was renamed over the target.
class TemporaryFile {
public:
    // Sets error (an errno value) when none could be created.
    static std::optional<TemporaryFile> Create(const QString& folder, const QString& targetName,
                                               int& error) {
        QString path;
        Fd fd = CreateTemporaryBeside(folder + u'/' + targetName, path);
        if (!fd) {
            error = errno;
            return std::nullopt;
        }
        error = 0;
        return TemporaryFile(std::move(path), std::move(fd));
    }

    TemporaryFile(TemporaryFile&& other) noexcept
        : path_(std::move(other.path_)),
          fd_(std::move(other.fd_)),
          keep_(std::exchange(other.keep_, true)) {}
    TemporaryFile& operator=(TemporaryFile&&) = delete;
    ~TemporaryFile() {
        if (!keep_)
            ::unlink(EncodedName(path_).constData());
    }

    const QString& path() const { return path_; }
    int fd() const { return fd_.get(); }

    QString ReadAll(QByteArray& bytes) const {
        FileContents read = ReadRegularFile(path_, std::numeric_limits<qint64>::max() - 1);
        if (!read.ok())
            return FileReadErrorText(read.error);
        bytes = std::move(read.bytes);
        return {};
    }

    // Puts the file in place of target, whose mode bits (and, when root writes it, owner) it
    // takes: root's save of a user's file leaves it the user's with the access it had. A new
    // file gets the mode a plain write would give it (the umask applies). Returns 0, or the
    // errno value of the rename when that failed, with reason set; any other failure gives -1
    // with reason set.
    int ReplaceTarget(const QString& target, QString& reason) {
        struct stat old {};
        const bool exists = ::stat(EncodedName(target).constData(), &old) == 0;
        // Planted since the save began: root's rename would hand the new content to its owner.
        if (exists) {
            if (reason = OtherUsersFileRefusal(target, old); !reason.isEmpty())
                return -1;
        }
        if (exists ? ::fchmod(fd(), old.st_mode & 07777) != 0 ||
                         (::geteuid() == 0 && ::fchown(fd(), old.st_uid, old.st_gid) != 0)
                   : errno == ENOENT && ::fchmod(fd(), 0666 & ~FileCreationMask()) != 0) {
            reason = FileErrorReason(errno);
            return -1;
        }
        if (::fsync(fd()) != 0) {
            reason = FileErrorReason(errno);
            return -1;
        }
        if (::rename(EncodedName(path_).constData(), EncodedName(target).constData()) != 0) {
            const int error = errno;
            reason = FileErrorReason(error);
            return error;
        }
        keep_ = true;
        // The rename itself reaches the disk with the folder.
        static_cast<void>(SyncFolderOf(target));
        return 0;
    }

private:
    TemporaryFile(QString path, Fd fd) : path_(std::move(path)), fd_(std::move(fd)) {}

    QString path_;
    Fd fd_;
    bool keep_ = false;
};

// What is to be written: bytes at hand, or what a producer writes into a file.
struct Content {
    const QByteArray* bytes = nullptr;
    const FileProducer* produce = nullptr;

    QString Fill(const TemporaryFile& file) const {
        return bytes != nullptr ? WriteAll(file.fd(), *bytes) : (*produce)(file.path());
    }
    // The whole content in memory, made in the system's temporary folder when a producer makes
    // it.
    QString InMemory(const QString& targetName, QByteArray& out) const {
        if (bytes != nullptr) {
            out = *bytes;
            return {};
        }
        const QString folder = QDir::tempPath();
        RemoveStaleTemporaries(folder, targetName);
        int error = 0;
        std::optional<TemporaryFile> file = TemporaryFile::Create(folder, targetName, error);
        if (!file)
            return FileErrorReason(error);
        if (QString reason = (*produce)(file->path()); !reason.isEmpty())
            return reason;
        return file->ReadAll(out);
    }
};

// Writes bytes over the file of oldSize bytes open as fd, and syncs it. Room for a longer
// content is taken first, so that a full disk or quota mostly refuses the save before a byte is
// overwritten; where the file system cannot take it at once (ext2, ext3, some shares) the C
// library takes it block by block, and the file grows, by zeros, as it does (the sizes in between
// are the save's own to a later check: see JournalContent.h). The new size reaches the disk
// before any new byte, so that a power cut never keeps new bytes past the old end without it.
// Gives 0, or the errno value that stopped it.
int Overwrite(int fd, qint64 oldSize, const QByteArray& bytes) {
    if (bytes.size() > oldSize) {
        const int error = ::posix_fallocate(fd, off_t(oldSize), off_t(bytes.size() - oldSize));
        if (error == ENOSPC || error == EDQUOT || error == EFBIG)
            return error;
        // Any other refusal is the file system's lack of support: the size is taken in one step,
        // and the writing below finds out whether the room is there.
        if (error != 0 && ::ftruncate(fd, off_t(bytes.size())) != 0)
            return errno;
        if (::fsync(fd) != 0)
            return errno;
    }
    if (const int error = WriteAllAt(fd, bytes.constData(), bytes.size(), 0); error != 0)
        return error;
    if (::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
        return errno;
    return 0;
}

// Rewrites the target's own bytes, once the new content is complete in memory. The old content
// is set aside in a journal first: a write that fails part-way (a full copy-on-write disk, an
// overwrite of a sparse file, an I/O error) puts it back at once, and a save cut off part-way
// leaves it to the next start or save (see SaveJournal.h for when they put it back). Without a
// journal the file is not touched.
QString WriteInPlace(const QString& target, const QByteArray& bytes) {
    // Only the regular file judged before: whatever stands at its name now (a device, a pipe put
    // there meanwhile) is never opened, let alone written.
    struct stat opened {};
    int error = 0;
    const Fd fd = OpenRegularFile(EncodedName(target), O_RDWR, opened, error);
    if (!fd)
        return error != 0 ? FileErrorReason(error)
                          : FileReadErrorText(FileReadError{FileReadError::NotAFile});
    // The file opened is the one judged, whatever stood at its name before.
    if (QString refusal = OtherUsersFileRefusal(target, opened); !refusal.isEmpty())
        return refusal;
    QString reason;
    std::optional<SaveJournal> journal = SaveJournal::Begin(target, fd.get(), bytes, reason);
    if (!journal)
        return reason;
    if ((error = Overwrite(fd.get(), journal->oldSize(), bytes)) != 0) {
        // Should putting back fail too (a copy-on-write disk that is full, an I/O error), the
        // file is left part-written and the journal keeps the old content for the next start or
        // save: the user is told so, and where it is.
        if (const int back = journal->PutBack(fd.get()); back != 0)
            return GetLangText(QStringLiteral("SaveNotPutBack"),
                               QStringLiteral("%1. Прежнее содержимое файла вернуть не удалось "
                                              "(%2): файл записан не полностью; прежнее "
                                              "содержимое хранится в %3 и будет возвращено при "
                                              "следующем запуске программы или записи этого "
                                              "файла"))
                .arg(FileErrorReason(error), FileErrorText(back, FileAccess::Write),
                     FindJournal(target));
        return FileErrorReason(error);
    }
    journal->Finish();
    return {};
}

bool IsRegularFile(const QString& path) {
    struct stat st {};
    return ::stat(EncodedName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// A regular file without any write permission was made read-only on purpose: the reason not to
// replace it, or an empty string when it may be replaced (or does not exist). Root, whom the
// system lets write it anyway, leaves it alone too.
QString ReadOnlyRefusal(const QString& path) {
    struct stat old {};
    if (::stat(EncodedName(path).constData(), &old) == 0 && S_ISREG(old.st_mode) &&
        (old.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return GetLangText("FileErrorReadOnlyFile", "Файл доступен только для чтения");
    return {};
}

QString WriteTarget(const QString& path, const Content& content) {
    // A link to an existing file is followed, so that the file is written and the link stays.
    QString refusal;
    const QString target = ResolveSaveTarget(path, refusal);
    if (!refusal.isEmpty())
        return refusal;
    if (refusal = RecoverBeforeSave(target); !refusal.isEmpty())
        return refusal;
    if (refusal = ReadOnlyRefusal(target); !refusal.isEmpty())
        return refusal;
    if (refusal = OtherUsersFileRefusal(target); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(target);
    const QString folder = info.absolutePath();
    const QString name = info.fileName();
    RemoveStaleTemporaries(folder, name);

    int error = 0;
    QString reason;
    std::optional<TemporaryFile> file = TemporaryFile::Create(folder, name, error);
    if (file) {
        if (reason = content.Fill(*file); !reason.isEmpty())
            return reason;
        if (error = file->ReplaceTarget(target, reason); error <= 0)
            return reason;
    } else {
        reason = FileErrorReason(error);
    }
    // The folder refused the temporary file or its rename: the new content goes in place.
    if (ChooseWriteWay(error, IsRegularFile(target)) != WriteWay::InPlace)
        return reason;
    QByteArray bytes;
    if (reason = file ? file->ReadAll(bytes) : content.InMemory(name, bytes); !reason.isEmpty())
        return reason;
    return WriteInPlace(target, bytes);
}

}  // namespace

QString WriteFileAtomically(const QString& path, const QByteArray& bytes) {
    return WriteTarget(path, Content{.bytes = &bytes});
}

QString WriteFileThrough(const QString& path, const FileProducer& produce) {
    return WriteTarget(path, Content{.produce = &produce});
}

WriteWay ChooseWriteWay(int error, bool targetIsFile) {
    if (error == 0)
        return WriteWay::Replace;
    // The folder said no, not the disk or the file system: the file itself may still say yes.
    if ((error == EACCES || error == EPERM) && targetIsFile)
        return WriteWay::InPlace;
    return WriteWay::Fail;
}

QString TemporaryPrefix(const QString& targetFileName) {
    QString name = targetFileName;
    if (name.toUtf8().size() > kMaxNameBytesInPrefix) {
        const QByteArray digest =
            QCryptographicHash::hash(targetFileName.toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(8);
        // Room for "~" and the digest; cut between characters, never inside one.
        while (name.toUtf8().size() > kMaxNameBytesInPrefix - 9)
            name.chop(name.size() >= 2 && name.back().isLowSurrogate() ? 2 : 1);
        name += u'~' + QString::fromLatin1(digest);
    }
    return u'.' + name + QStringLiteral(".kvx7-");
}

bool IsTemporaryOf(const QString& entryName, const QString& targetFileName) {
    return IsTemporaryName(entryName, TemporaryPrefix(targetFileName));
}

int RemoveStaleTemporaries(const QString& folder, const QString& targetFileName) {
    const QString prefix = TemporaryPrefix(targetFileName);
    // Of the target's own temporaries, one that nobody holds is a killed save's leftover
    // however fresh: waiting for its age would let leftovers on a full disk refuse every save.
    return RemoveStale(
        folder, [&](const QString& name) { return IsTemporaryName(name, prefix); }, 0);
}

int RemoveStaleTemporaries(const QString& folder) {
    return RemoveStale(
        folder,
        [](const QString& name) {
            const QString prefix = name.chopped(std::min<qsizetype>(name.size(), kRandomLength));
            return prefix.size() > 7 && prefix.endsWith(QLatin1String(".kvx7-")) &&
                   IsTemporaryName(name, prefix);
        },
        kStaleTemporarySeconds);
}

void CleanUpCutOffSaves(const QStringList& folders, const CutOffSaveSink& tell,
                        const Abandon* abandoned) {
    RecoverCutOffSaves(tell, abandoned);
    if (abandoned != nullptr && *abandoned)
        return;
    for (const QString& folder : folders)
        RemoveStaleTemporaries(folder);
}

}  // namespace kvx
