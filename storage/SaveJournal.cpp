#include "storage/SaveJournal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <thread>

#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "storage/FileLog.h"
#include "storage/Folders.h"
#include "storage/JournalContent.h"
#include "text/LangText.h"

namespace kvx {

namespace {

constexpr char kSuffix[] = ".kvx7-journal";
constexpr char kAsideSuffix[] = ".kept";

QString Path(const QString& folder, const QByteArray& name) {
    return folder + QFile::decodeName(name);
}

// The name of the journal of a save of the file at absoluteTarget.
QByteArray JournalNameOf(const QString& absoluteTarget) {
    return QCryptographicHash::hash(EncodedName(absoluteTarget), QCryptographicHash::Sha1).toHex() +
           kSuffix;
}

// Whether a file is a journal of the user's own making.
bool IsOwnJournal(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600;
}

void WarnNotOwn(const QString& path, const struct stat& st) {
    qCWarning(lcFiles).noquote() << QStringLiteral(
                                        "%1 is not a save journal of this user (owner %2, mode "
                                        "%3): it is left alone")
                                        .arg(path)
                                        .arg(st.st_uid)
                                        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

// A folder of journals, open.
struct JournalFolder {
    QString path;  // with a trailing delimiter
    Fd fd;
    uid_t owner = 0;

    bool own() const { return owner == ::geteuid(); }
    void WarnNotOwn() const {
        qCWarning(lcFiles).noquote()
            << QStringLiteral(
                   "The folder of save journals %1 is not this user's (owner %2): its "
                   "journals are left alone")
                   .arg(path)
                   .arg(owner);
    }
};

// Opens the folder at path; sets error, and gives nothing, when it cannot be opened.
std::optional<JournalFolder> OpenJournalFolder(const QString& path, int& error) {
    Fd fd(::open(EncodedName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    struct stat st {};
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        error = errno;
        return std::nullopt;
    }
    return JournalFolder{path, std::move(fd), st.st_uid};
}

// The names of the journals in folder.
QList<QByteArray> JournalNames(const JournalFolder& folder) {
    QList<QByteArray> names;
    if (DIR* dir = ::fdopendir(::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            if (name.endsWith(kSuffix))
                names.append(name);
        }
        ::closedir(dir);
    }
    return names;
}

enum class Lock {
    Held,
    Missing,  // no such journal
    Busy,     // a running save holds it
    NotOwn,   // not the user's own journal
    Failed,
};

// Opens the journal name in folder, when it is the user's own. create: make it when missing.
Fd OpenOwnJournal(const JournalFolder& folder, const QByteArray& name, bool create, Lock& lock,
                  int& error) {
    for (;;) {
        if (create) {
            Fd made(::openat(folder.fd.get(), name.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (made) {
                // Whatever the umask left: a journal not of mode 0600 is nobody's to trust.
                if (::fchmod(made.get(), 0600) == 0)
                    return made;
                error = errno;
                ::unlinkat(folder.fd.get(), name.constData(), 0);
                lock = Lock::Failed;
                return Fd(-1);
            }
            if (errno != EEXIST) {
                error = errno;
                lock = Lock::Failed;
                return made;
            }
        }
        // Its kind, owner and mode are known before it is opened, and checked again on what
        // was opened.
        struct stat named {};
        if (::fstatat(folder.fd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            !IsOwnJournal(named)) {
            WarnNotOwn(Path(folder.path, name), named);
            lock = Lock::NotOwn;
            return Fd(-1);
        }
        Fd fd(::openat(folder.fd.get(), name.constData(),
                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!fd) {
            if (errno == ENOENT && create)
                continue;
            error = errno;
            lock = errno == ENOENT ? Lock::Missing : errno == ELOOP ? Lock::NotOwn : Lock::Failed;
            return fd;
        }
        if (::fstat(fd.get(), &opened) != 0 || !IsOwnJournal(opened)) {
            WarnNotOwn(Path(folder.path, name), opened);
            lock = Lock::NotOwn;
            return Fd(-1);
        }
        return fd;
    }
}

// Opens the journal name in folder and locks it, waiting at most waitMs while a running save
// holds it. create: make it when it is missing.
Fd LockJournal(const JournalFolder& folder, const QByteArray& name, bool create, int waitMs,
               Lock& lock, int& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        Fd fd = OpenOwnJournal(folder, name, create, lock, error);
        if (!fd)
            return fd;
        while (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
            if (errno == EINTR)
                continue;
            if (errno != EWOULDBLOCK) {
                error = errno;
                lock = Lock::Failed;
                return Fd(-1);
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                lock = Lock::Busy;
                return Fd(-1);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        // The save that held it may have removed it meanwhile: only the file the name gives now
        // is the journal.
        struct stat opened {};
        struct stat named {};
        const bool isNamed =
            ::fstatat(folder.fd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0;
        if (!isNamed && !create) {
            lock = Lock::Missing;
            return Fd(-1);
        }
        if (isNamed && ::fstat(fd.get(), &opened) == 0 && opened.st_dev == named.st_dev &&
            opened.st_ino == named.st_ino) {
            lock = Lock::Held;
            return fd;
        }
    }
}

// What became of a locked journal's save.
struct Settled {
    enum class Kind {
        Done,     // nothing left to undo, or no whole journal
        PutBack,  // the old content is back
        Waiting,  // the file cannot be reached or put back now (error)
        Changed,  // something else changed the file since
    };
    Kind kind = Kind::Done;
    QString file;
    int error = 0;
    QString change;  // Changed: how, for the warning output
};

// Opens the file at a journal's path for a check and a put-back, once it is known to be a regular
// file of the old or the new size: a file put in its place is never read, nor a device, a pipe or
// a link opened. readOnly: only reading was allowed.
Fd OpenJournalTarget(const QByteArray& path, const JournalLayout& layout, Settled& settled,
                     bool& readOnly, struct stat& st) {
    const auto sizeIsKnown = [&](const struct stat& s) {
        return qint64(s.st_size) == layout.oldSize || qint64(s.st_size) == layout.newSize;
    };
    struct stat named {};
    if (::lstat(path.constData(), &named) != 0) {
        settled = {Settled::Kind::Waiting, settled.file, errno, {}};
        return Fd(-1);
    }
    if (!S_ISREG(named.st_mode)) {
        settled = {Settled::Kind::Changed, settled.file, 0, QStringLiteral("not a regular file")};
        return Fd(-1);
    }
    if (!sizeIsKnown(named)) {
        settled = {Settled::Kind::Changed, settled.file, 0,
                   QStringLiteral("%1 bytes, neither the old %2 nor the new %3")
                       .arg(named.st_size)
                       .arg(layout.oldSize)
                       .arg(layout.newSize)};
        return Fd(-1);
    }
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    Fd fd = [&] {
        Fd writable(::open(path.constData(), O_RDWR | kFlags));
        readOnly =
            !writable && (errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY);
        return readOnly ? Fd(::open(path.constData(), O_RDONLY | kFlags)) : std::move(writable);
    }();
    if (!fd || ::fstat(fd.get(), &st) != 0) {
        settled = {Settled::Kind::Waiting, settled.file, errno, {}};
        return Fd(-1);
    }
    // Replaced between the look and the opening: looked at again next time.
    if (st.st_dev != named.st_dev || st.st_ino != named.st_ino || !sizeIsKnown(st)) {
        settled = {Settled::Kind::Waiting, settled.file, EAGAIN, {}};
        return Fd(-1);
    }
    return fd;
}

// Puts back what the locked journal keeps when its file was left torn. Neither removes nor moves
// the journal: that is for the caller, by the outcome.
Settled Settle(int journalFd, const Abandon* abandoned) {
    int error = 0;
    const std::optional<JournalLayout> layout = ReadJournalLayout(journalFd, abandoned, error);
    if (error != 0)
        return {Settled::Kind::Waiting, {}, error, {}};
    if (!layout)
        return {};
    Settled settled{Settled::Kind::Done, QFile::decodeName(layout->path), 0, {}};
    bool readOnly = false;
    struct stat st {};
    const Fd file = OpenJournalTarget(layout->path, *layout, settled, readOnly, st);
    if (!file)
        return settled;
    switch (StateOf(file.get(), qint64(st.st_size), journalFd, *layout, abandoned, error)) {
        case FileState::Old:
        case FileState::New:
            settled.kind = Settled::Kind::Done;
            break;
        case FileState::Changed:
            settled.kind = Settled::Kind::Changed;
            settled.change = QStringLiteral("a sector holds neither the old nor the new content");
            break;
        case FileState::Torn:
            error = readOnly ? EACCES : PutBackOldContent(file.get(), journalFd, *layout);
            settled.kind = Settled::Kind::PutBack;
            break;
    }
    if (error != 0)
        settled = {Settled::Kind::Waiting, settled.file, error, {}};
    return settled;
}

// Renames the journal name in folder to a name beside it that nothing tries again; its path, or
// where it stays when it could not be moved.
QString MoveAside(const JournalFolder& folder, const QByteArray& name) {
    for (int i = 1; i < 100; ++i) {
        const QByteArray aside =
            name + (i == 1 ? QByteArray() : '.' + QByteArray::number(i)) + kAsideSuffix;
        struct stat st {};
        if (::fstatat(folder.fd.get(), aside.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno == ENOENT &&
            ::renameat(folder.fd.get(), name.constData(), folder.fd.get(), aside.constData()) == 0)
            return Path(folder.path, aside);
        break;
    }
    qCWarning(lcFiles).noquote() << QStringLiteral("Cannot move the save journal %1 aside: %2")
                                        .arg(Path(folder.path, name), FileErrorReason(errno));
    return Path(folder.path, name);
}

// Says on the warning output what became of a settled journal, now at journal; what the user is
// to be told, if anything.
std::optional<CutOffSave> Tell(const Settled& settled, const QString& journal) {
    switch (settled.kind) {
        case Settled::Kind::Done:
            return std::nullopt;
        case Settled::Kind::PutBack:
            qCWarning(lcFiles).noquote()
                << QStringLiteral("Put back the old content of %1: its save was cut off part-way")
                       .arg(settled.file);
            return CutOffSave{CutOffSave::Outcome::PutBack, settled.file, {}, 0};
        case Settled::Kind::Waiting:
            if (settled.error == ECANCELED)
                return std::nullopt;
            if (settled.file.isEmpty()) {
                qCWarning(lcFiles).noquote()
                    << QStringLiteral("Cannot read the save journal %1: %2")
                           .arg(journal, FileErrorText(settled.error, FileAccess::Read));
                return std::nullopt;
            }
            qCWarning(lcFiles).noquote()
                << QStringLiteral(
                       "Cannot put back the old content of %1, whose save was cut off: %2; it is "
                       "kept in %3 for the next start or save")
                       .arg(settled.file, FileErrorText(settled.error, FileAccess::Read), journal);
            return CutOffSave{CutOffSave::Outcome::Waiting, settled.file, journal, settled.error};
        case Settled::Kind::Changed:
            qCWarning(lcFiles).noquote()
                << QStringLiteral(
                       "%1 was changed since its save was cut off (%2): it is left as it is, and "
                       "its old content kept in %3")
                       .arg(settled.file, settled.change, journal);
            return CutOffSave{CutOffSave::Outcome::KeptAside, settled.file, journal, 0};
    }
    return std::nullopt;
}

// Removes the journal name in folder, or moves it aside, as the outcome of its save asks, and
// tells of it.
std::optional<CutOffSave> Conclude(const JournalFolder& folder, const QByteArray& name,
                                   const Settled& settled) {
    QString journal = Path(folder.path, name);
    if (settled.kind == Settled::Kind::Done || settled.kind == Settled::Kind::PutBack)
        ::unlinkat(folder.fd.get(), name.constData(), 0);
    else if (settled.kind == Settled::Kind::Changed)
        journal = MoveAside(folder, name);
    return Tell(settled, journal);
}

// Settles the journal name in folder unless a running save holds it.
std::optional<CutOffSave> RecoverFrom(const JournalFolder& folder, const QByteArray& name,
                                      const Abandon* abandoned) {
    Lock lock = Lock::Failed;
    int error = 0;
    const Fd fd = LockJournal(folder, name, false, 0, lock, error);
    if (!fd) {
        if (lock == Lock::Failed)
            qCWarning(lcFiles).noquote()
                << QStringLiteral("Cannot open the save journal %1: %2")
                       .arg(Path(folder.path, name), FileErrorReason(error));
        return std::nullopt;
    }
    return Conclude(folder, name, Settle(fd.get(), abandoned));
}

// The folders that may hold journals: the state folder, and the cache folder of earlier
// versions.
QStringList JournalFolders() {
    QStringList folders = {StateFolderPath(), CacheFolderPath()};
    folders.removeDuplicates();
    return folders;
}

QString JournalFailure(const QString& folder, int error) {
    return GetLangText(QStringLiteral("SaveJournalFailed"),
                       QStringLiteral("не удалось отложить прежнее содержимое файла в папку %1: "
                                      "%2"))
        .arg(folder, FileErrorReason(error));
}

QString NotOwnJournal(const QString& path) {
    return GetLangText(QStringLiteral("SaveJournalNotOwn"),
                       QStringLiteral("не удалось отложить прежнее содержимое файла: %1 "
                                      "принадлежит другому пользователю или открыт другим"))
        .arg(path);
}

// Writes into the journal open as fd the old content of the file open as targetFd, for a save
// of newBytes to absolute; the journal's layout, or error set (readFailed when reading the file
// failed).
int WriteJournal(int fd, const QString& absolute, int targetFd, const QByteArray& newBytes,
                 JournalLayout& layout, bool& readFailed) {
    readFailed = false;
    struct stat st {};
    if (::fstat(targetFd, &st) != 0) {
        readFailed = true;
        return errno;
    }
    if (::ftruncate(fd, 0) != 0)
        return errno;
    JournalWriter writer(fd);
    const qint64 oldSize = qint64(st.st_size);
    if (const int error = writer.Head(EncodedName(absolute), oldSize, newBytes.size(), layout);
        error != 0)
        return error;
    QByteArray piece(kJournalPiece, Qt::Uninitialized);
    for (qint64 at = 0; at < oldSize; at += kJournalPiece) {
        const qsizetype want = qsizetype(std::min<qint64>(kJournalPiece, oldSize - at));
        qsizetype got = 0;
        int error = ReadAt(targetFd, piece.data(), want, off_t(at), got);
        if (error != 0 || got != want) {
            readFailed = true;
            return error != 0 ? error : EIO;  // cut short while it was read
        }
        if ((error = writer.Append(piece.constData(), got)) != 0)
            return error;
    }
    if (const int error = writer.NewContentDigests(newBytes); error != 0)
        return error;
    return writer.End();
}

}  // namespace

std::optional<SaveJournal> SaveJournal::Begin(const QString& target, int targetFd,
                                              const QByteArray& newBytes, QString& reason) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QString folderPath = GetStateFolder();
    int error = 0;
    std::optional<JournalFolder> folder = OpenJournalFolder(folderPath, error);
    if (!folder) {
        reason = JournalFailure(folderPath, error);
        return std::nullopt;
    }
    if (!folder->own()) {
        folder->WarnNotOwn();
        reason = NotOwnJournal(folderPath);
        return std::nullopt;
    }
    const QByteArray name = JournalNameOf(absolute);
    std::optional<Fd> locked;
    for (;;) {
        Lock lock = Lock::Failed;
        const Fd& fd =
            locked.emplace(LockJournal(*folder, name, true, kSaveLockWaitMs, lock, error));
        if (lock == Lock::Busy) {
            reason = GetLangText(QStringLiteral("SaveJournalBusy"),
                                 QStringLiteral("файл %1 сейчас сохраняет другая программа"))
                         .arg(absolute);
            return std::nullopt;
        }
        if (lock == Lock::NotOwn) {
            reason = NotOwnJournal(Path(folderPath, name));
            return std::nullopt;
        }
        if (!fd) {
            reason = JournalFailure(folderPath, error);
            return std::nullopt;
        }
        // The journal keeps the only whole copy of what an earlier save left torn.
        const Settled settled = Settle(fd.get(), nullptr);
        if (settled.kind != Settled::Kind::Changed) {
            Tell(settled, Path(folderPath, name));
            if (settled.kind != Settled::Kind::Waiting)
                break;
            reason = FileErrorReason(settled.error);
            return std::nullopt;
        }
        // Kept aside: a journal of this save is made anew.
        Conclude(*folder, name, settled);
    }
    const Fd& fd = *locked;
    JournalLayout layout;
    bool readFailed = false;
    error = WriteJournal(fd.get(), absolute, targetFd, newBytes, layout, readFailed);
    if (error == 0)
        error = ::fsync(folder->fd.get()) == 0 ? 0 : errno;
    if (error != 0) {
        static_cast<void>(::ftruncate(fd.get(), 0));
        ::unlinkat(folder->fd.get(), name.constData(), 0);
        reason =
            readFailed ? FileErrorText(error, FileAccess::Read) : JournalFailure(folderPath, error);
        return std::nullopt;
    }
    return SaveJournal(std::move(folder->fd), name, std::move(*locked), std::move(layout));
}

void SaveJournal::Finish() {
    // Emptied first: should the name stay, an empty journal puts nothing back over the new
    // content.
    static_cast<void>(::ftruncate(fd_.get(), 0));
    ::unlinkat(folder_.get(), name_.constData(), 0);
}

int SaveJournal::PutBack(int targetFd) {
    const int error = PutBackOldContent(targetFd, fd_.get(), layout_);
    if (error == 0)
        Finish();
    return error;
}

void RecoverCutOffSave(const QString& target) {
    const QByteArray name = JournalNameOf(QFileInfo(target).absoluteFilePath());
    for (const QString& path : JournalFolders()) {
        int error = 0;
        struct stat st {};
        if (::lstat(EncodedName(Path(path, name)).constData(), &st) != 0)
            continue;
        const std::optional<JournalFolder> folder = OpenJournalFolder(path, error);
        if (folder && folder->own())
            RecoverFrom(*folder, name, nullptr);
        else if (folder)
            folder->WarnNotOwn();
    }
}

void RecoverCutOffSaves(const CutOffSaveSink& tell, const Abandon* abandoned) {
    for (const QString& path : JournalFolders()) {
        int error = 0;
        const std::optional<JournalFolder> folder = OpenJournalFolder(path, error);
        if (!folder)
            continue;
        const QList<QByteArray> names = JournalNames(*folder);
        // Said only where there are journals: another user's folder without any (root started
        // with that user's environment) is nothing to say.
        if (!names.isEmpty() && !folder->own()) {
            folder->WarnNotOwn();
            continue;
        }
        for (const QByteArray& name : names) {
            if (abandoned != nullptr && *abandoned)
                return;
            const std::optional<CutOffSave> save = RecoverFrom(*folder, name, abandoned);
            if (save && tell)
                tell(*save);
        }
    }
}

}  // namespace kvx
