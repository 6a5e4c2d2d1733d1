/*
 * Opens the tool's folders of save journals and works on journals only through the folder's
 * descriptor with openat and fstatat, so each name is resolved inside the folder that was opened.
 * JournalNames lists journals by their suffix, and JournalNameOf derives a journal's name from its
 * target's path. LockJournal calls OpenOwnJournal, which accepts only a regular file with one
 * name, owned by the effective user and of mode 0600. It then takes an exclusive flock and checks
 * that the name still gives the locked file. SetJournalAside expects that lock to be held and
 * passes its descriptor on to CopyAside when a rename crosses file systems.
 */
#include "storage/JournalFolder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QFile>
#include <QStringList>
#include <cerrno>
#include <chrono>
#include <thread>

#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "storage/FileLog.h"
#include "storage/JournalFormat.h"

namespace kvx {

namespace {

// Appended to a 40-digit hex SHA-1, and the only names JournalNames keeps.
constexpr char kSuffix[] = ".kvx7-journal";
// Comes after the journal name and any ".N", so a file set aside no longer ends in kSuffix and is
// not listed as a journal again.
constexpr char kAsideSuffix[] = ".kept";

// Whether a file is a journal of the user's own making. A second name (a hard link) makes it
// another file's, whatever its owner and mode: writing it would write that file.
bool IsOwnJournal(const struct stat& st) {
    // The mask keeps the setuid, setgid and sticky bits, so a mode of 04600 fails the comparison
    // as well as 0644 does.
    return S_ISREG(st.st_mode) && st.st_uid == ::geteuid() && (st.st_mode & 07777) == 0600 &&
           st.st_nlink == 1;
}

void WarnNotOwn(const QString& path, const struct stat& st) {
    // The mode is printed as four octal digits, e.g. 0644.
    qCWarning(lcFiles).noquote() << QStringLiteral(
                                        "%1 is not a save journal of this user (owner %2, mode "
                                        "%3, %4 names): it is left alone")
                                        .arg(path)
                                        .arg(st.st_uid)
                                        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                                        .arg(st.st_nlink);
}

// Opens the journal name in folder, when it is the user's own. create: make it when missing.
Fd OpenOwnJournal(const JournalFolder& folder, const QByteArray& name, bool create, Lock& lock,
                  int& error) {
    // The loop repeats only when create is set and the name vanished between a failed O_EXCL
    // create and the open, so making it is tried again.
    for (;;) {
        if (create) {
            // O_EXCL fails with EEXIST on any existing name, a symbolic link included, so a file
            // opened here is always one this call made.
            Fd made(::openat(folder.fd.get(), name.constData(),
                             O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
            if (made) {
                // Whatever the umask left: a journal not of mode 0600 is nobody's to trust.
                if (::fchmod(made.get(), 0600) == 0)
                    return made;
                // The file just made is removed, so that no journal of another mode is left
                // behind.
                error = errno;
                ::unlinkat(folder.fd.get(), name.constData(), 0);
                lock = Lock::Failed;
                return Fd(-1);
            }
            // EEXIST falls through to opening and checking the file that is already there.
            if (errno != EEXIST) {
                error = errno;
                lock = Lock::Failed;
                return made;
            }
        }
        // Its kind, owner and mode are known before it is opened, and checked again on what
        // was opened.
        struct stat named {};
        // When fstatat fails (e.g. no such name), nothing is decided here: the open below reports
        // it.
        if (::fstatat(folder.fd.get(), name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            !IsOwnJournal(named)) {
            WarnNotOwn(JournalPath(folder, name), named);
            lock = Lock::NotOwn;
            return Fd(-1);
        }
        // O_NONBLOCK keeps a FIFO put in its place from blocking the open, and O_NOCTTY keeps a
        // terminal from becoming the controlling one; the fstat below then rejects both.
        Fd fd(::openat(folder.fd.get(), name.constData(),
                       O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        struct stat opened {};
        if (!fd) {
            if (errno == ENOENT && create)
                continue;
            error = errno;
            // ELOOP is what O_NOFOLLOW gives for a symbolic link, so it counts as not the user's
            // own.
            lock = errno == ENOENT ? Lock::Missing : errno == ELOOP ? Lock::NotOwn : Lock::Failed;
            return fd;
        }
        // This catches a swap between the fstatat and the openat. When fstat itself fails, the
        // warning shows the zeroed stat.
        if (::fstat(fd.get(), &opened) != 0 || !IsOwnJournal(opened)) {
            WarnNotOwn(JournalPath(folder, name), opened);
            lock = Lock::NotOwn;
            return Fd(-1);
        }
        return fd;
    }
}

// Copies the journal open as fd into a new file aside in into; 0, or the errno value that
// stopped it (nothing is left behind then).
int CopyAside(int fd, const JournalFolder& into, const QByteArray& aside) {
    // O_EXCL: an existing file of the aside name is never overwritten.
    Fd copy(::openat(into.fd.get(), aside.constData(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!copy)
        return errno;
    int error = 0;
    QByteArray piece(kJournalPiece, Qt::Uninitialized);
    // Copies in kJournalPiece pieces at rising offsets until a read gives 0 bytes or an error.
    for (qint64 at = 0; error == 0;) {
        qsizetype got = 0;
        error = ReadAt(fd, piece.data(), piece.size(), off_t(at), got);
        if (error != 0 || got == 0)
            break;
        error = WriteAllAt(copy.get(), piece.constData(), got, off_t(at));
        at += got;
    }
    // Syncs the copy, then the folder, so both its bytes and its new name are on the disk before
    // the caller removes the journal.
    if (error == 0 && (::fsync(copy.get()) != 0 || ::fsync(into.fd.get()) != 0))
        error = errno;
    if (error != 0)
        ::unlinkat(into.fd.get(), aside.constData(), 0);
    return error;
}

}  // namespace

bool JournalFolder::Trusted() const {
    // Any group or other write bit fails: mode 0755 passes, 0775 does not.
    return st.st_uid == ::geteuid() && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void JournalFolder::WarnNotTrusted() const {
    qCWarning(lcFiles).noquote()
        << QStringLiteral(
               "The folder of save journals %1 is not this user's own (owner %2, mode %3): its "
               "journals are left alone")
               .arg(path)
               .arg(st.st_uid)
               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
}

std::optional<JournalFolder> OpenJournalFolder(SpecialFolder special, int& error) {
    // The base is opened following links. Each tool folder name is then opened in turn with
    // O_NOFOLLOW, relative to the one before.
    const QString base = GetSpecialFolder(special);
    // The shell folder itself may be a link the user made.
    std::optional<Fd> fd;
    fd.emplace(::open(EncodedName(base).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    error = *fd ? 0 : errno;
    for (const QString& name : ToolFolderNames()) {
        // Checked at the top, so a failure on the base or on one name stops before the next is
        // opened; a failure on the last name is caught below.
        if (error != 0)
            return std::nullopt;
        const int inner = ::openat(fd->get(), EncodedName(name).constData(),
                                   O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        error = inner >= 0 ? 0 : errno;
        fd.emplace(inner);
    }
    // st comes from fstat on the descriptor that was opened, not from a path lookup.
    JournalFolder folder{special, ToolFolderPath(special), std::move(*fd)};
    if (error != 0 || ::fstat(folder.fd.get(), &folder.st) != 0) {
        error = error != 0 ? error : errno;
        return std::nullopt;
    }
    return folder;
}

void WarnFolderNotOpened(const QString& path, int error) {
    // A folder that is not there is the usual case and gets no warning.
    if (error == ENOENT)
        return;
    qCWarning(lcFiles).noquote()
        << QStringLiteral(
               "The folder of save journals %1 cannot be opened: %2; its journals are "
               "left alone")
               .arg(path, error == ELOOP ? QStringLiteral("it is a symbolic link")
                                         : FileErrorText(error, FileAccess::Read));
}

QByteArray JournalNameOf(const QString& absoluteTarget) {
    // The same target path always gives the same name, which lets a save and a later look find one
    // journal.
    return QCryptographicHash::hash(EncodedName(absoluteTarget), QCryptographicHash::Sha1).toHex() +
           kSuffix;
}

QList<QByteArray> JournalNames(const JournalFolder& folder) {
    QList<QByteArray> names;
    // fdopendir takes ownership of its descriptor and closedir closes it, so a duplicate is listed
    // and folder.fd stays open.
    Fd listed(::fcntl(folder.fd.get(), F_DUPFD_CLOEXEC, 0));
    DIR* dir = listed ? ::fdopendir(listed.get()) : nullptr;
    if (dir == nullptr)
        return names;
    static_cast<void>(listed.release());  // the listing owns it now
    // "." and ".." never end in the suffix, so they are not kept.
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name.endsWith(kSuffix))
            names.append(name);
    }
    ::closedir(dir);
    return names;
}

QString JournalPath(const JournalFolder& folder, const QByteArray& name) {
    // path already ends in a delimiter.
    return folder.path + QFile::decodeName(name);
}

Fd LockJournal(const JournalFolder& folder, const QByteArray& name, bool create, int waitMs,
               Lock& lock, int& error) {
    // Set once, so waitMs bounds the whole call across reopenings; with waitMs 0, one failed try
    // gives Busy.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        Fd fd = OpenOwnJournal(folder, name, create, lock, error);
        if (!fd)
            return fd;
        // Polls the non-blocking lock every 20 ms, and retries at once on EINTR.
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
        // After the wait, the device and inode of the locked file must match what the name gives
        // now. Otherwise the loop opens the name again, or makes it anew when create is set.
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

std::optional<QString> SetJournalAside(const JournalFolder& folder, const QByteArray& name, int fd,
                                       const JournalFolder& into, int& error) {
    // Stays EEXIST only when all 99 names from name.kept to name.99.kept already exist.
    error = EEXIST;  // every name aside taken
    for (int i = 1; i < 100; ++i) {
        const QByteArray aside =
            name + (i == 1 ? QByteArray() : '.' + QByteArray::number(i)) + kAsideSuffix;
        struct stat st {};
        // With AT_SYMLINK_NOFOLLOW, a symbolic link of that name also counts as taken.
        if (::fstatat(into.fd.get(), aside.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            continue;
        if (errno != ENOENT) {
            error = errno;
            break;
        }
        // renameat would replace an existing file, which is why the name was looked up first.
        if (::renameat(folder.fd.get(), name.constData(), into.fd.get(), aside.constData()) == 0)
            return JournalPath(into, aside);
        error = errno;
        // Another file system: a copy, once it is on disk, takes the journal's place.
        if (error != EXDEV || (error = CopyAside(fd, into, aside)) != 0)
            break;
        ::unlinkat(folder.fd.get(), name.constData(), 0);
        return JournalPath(into, aside);
    }
    qCWarning(lcFiles).noquote() << QStringLiteral("Cannot set the save journal %1 aside: %2")
                                        .arg(JournalPath(folder, name), FileErrorReason(error));
    return std::nullopt;
}

}  // namespace kvx
