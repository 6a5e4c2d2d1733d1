#include "storage/SaveJournal.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>

#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "storage/FileLog.h"
#include "storage/Folders.h"
#include "storage/JournalContent.h"
#include "storage/JournalFolder.h"
#include "storage/JournalSettle.h"
#include "text/LangText.h"

namespace kvx {

namespace {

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
                       .arg(settled.file, FileErrorText(settled.error, settled.access), journal);
            return CutOffSave{CutOffSave::Outcome::Waiting, settled.file, journal, settled.error,
                              settled.access};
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

// Removes the locked journal name in folder, open as fd, or sets it aside into the folder into,
// as the outcome of its save asks, and tells of it.
std::optional<CutOffSave> Conclude(const JournalFolder& folder, const QByteArray& name, int fd,
                                   const Settled& settled, const JournalFolder& into) {
    QString journal = JournalPath(folder, name);
    if (settled.kind == Settled::Kind::Done || settled.kind == Settled::Kind::PutBack) {
        ::unlinkat(folder.fd.get(), name.constData(), 0);
    } else if (settled.kind == Settled::Kind::Changed) {
        int error = 0;
        journal = SetJournalAside(folder, name, fd, into, error).value_or(journal);
    }
    return Tell(settled, journal);
}

// What a start says of a journal that a running save holds: that save may be stuck (stopped, or
// on a share that does not answer), and the journal waits for the next start.
std::optional<CutOffSave> TellHeld(const JournalFolder& folder, const QByteArray& name) {
    const QString journal = JournalPath(folder, name);
    const Fd fd(::openat(folder.fd.get(), name.constData(),
                         O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    const QString file = fd ? QFile::decodeName(ReadJournalTarget(fd.get())) : QString();
    qCWarning(lcFiles).noquote()
        << QStringLiteral(
               "The save journal %1%2 is held by a save in another program: it is "
               "left for the next start")
               .arg(journal, file.isEmpty() ? QString() : QStringLiteral(" of %1").arg(file));
    // A save that has not yet written the head of its journal has not touched its file either.
    if (file.isEmpty())
        return std::nullopt;
    return CutOffSave{CutOffSave::Outcome::Waiting, file, journal, EWOULDBLOCK};
}

// Settles the journal name in folder unless a running save holds it; a journal set aside goes
// into the folder into.
std::optional<CutOffSave> RecoverFrom(const JournalFolder& folder, const QByteArray& name,
                                      const Abandon* abandoned, const JournalFolder& into) {
    Lock lock = Lock::Failed;
    int error = 0;
    const Fd fd = LockJournal(folder, name, false, 0, lock, error);
    if (lock == Lock::Busy)
        return TellHeld(folder, name);
    if (!fd) {
        if (lock == Lock::Failed)
            qCWarning(lcFiles).noquote()
                << QStringLiteral("Cannot open the save journal %1: %2")
                       .arg(JournalPath(folder, name), FileErrorText(error, FileAccess::Read));
        return std::nullopt;
    }
    return Conclude(folder, name, fd.get(), Settle(fd.get(), abandoned), into);
}

// The trusted folders that may hold journals, open: the state folder, then the cache folder of
// earlier versions. Folders that cannot be opened, and folders of journals not trusted, are
// said on the warning output (a folder not trusted only where it holds journals: another user's
// folder without any, as root started with that user's environment sees, is nothing to say).
std::vector<JournalFolder> JournalFolders() {
    std::vector<JournalFolder> folders;
    for (const SpecialFolder special : {SpecialFolder::State, SpecialFolder::Cache}) {
        int error = 0;
        std::optional<JournalFolder> folder = OpenJournalFolder(special, error);
        if (!folder) {
            WarnFolderNotOpened(ToolFolderPath(special), error);
            continue;
        }
        const bool same = !folders.empty() && folders[0].st.st_dev == folder->st.st_dev &&
                          folders[0].st.st_ino == folder->st.st_ino;
        if (same)
            continue;
        if (!folder->Trusted()) {
            if (!JournalNames(*folder).isEmpty())
                folder->WarnNotTrusted();
            continue;
        }
        folders.push_back(std::move(*folder));
    }
    return folders;
}

// Where a journal of folder that is kept aside goes: the state folder, which cleaning tools
// leave alone, made when it is missing; a journal of the cache folder stays there only when there
// is no trusted state folder.
const JournalFolder& AsideFolder(const std::vector<JournalFolder>& folders,
                                 std::optional<JournalFolder>& made, const JournalFolder& folder) {
    if (folder.special == SpecialFolder::State)
        return folder;
    for (const JournalFolder& other : folders) {
        if (other.special == SpecialFolder::State)
            return other;
    }
    if (!made) {
        static_cast<void>(GetStateFolder());
        int error = 0;
        if (std::optional<JournalFolder> state = OpenJournalFolder(SpecialFolder::State, error))
            made.emplace(std::move(*state));
    }
    return made && made->Trusted() ? *made : folder;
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
                                      "принадлежит другому пользователю, открыт для записи другим "
                                      "или заменён ссылкой"))
        .arg(path);
}

// Why a save is refused while the journal of an earlier save of its file, cut off, waits.
QString PendingJournal(const Settled& settled, const QString& journal) {
    if (settled.file.isEmpty())
        return GetLangText(QStringLiteral("SaveJournalUnreadable"),
                           QStringLiteral("не удалось прочитать журнал прерванной ранее записи "
                                          "этого файла %1: %2"))
            .arg(journal, FileErrorText(settled.error, FileAccess::Read));
    return GetLangText(QStringLiteral("SaveJournalPending"),
                       QStringLiteral("запись этого файла была прервана ранее, и его прежнее "
                                      "содержимое не удалось восстановить: %1. Оно хранится в "
                                      "%2; файл не перезаписан"))
        .arg(FileErrorText(settled.error, settled.access), journal);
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
    if (const int error = writer.NewContentDigests(newBytes, oldSize); error != 0)
        return error;
    return writer.End();
}

}  // namespace

std::optional<SaveJournal> SaveJournal::Begin(const QString& target, int targetFd,
                                              const QByteArray& newBytes, QString& reason) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const QString folderPath = GetStateFolder();
    int error = 0;
    std::optional<JournalFolder> folder = OpenJournalFolder(SpecialFolder::State, error);
    if (!folder) {
        WarnFolderNotOpened(folderPath, error);
        reason = error == ELOOP ? NotOwnJournal(folderPath) : JournalFailure(folderPath, error);
        return std::nullopt;
    }
    if (!folder->Trusted()) {
        folder->WarnNotTrusted();
        reason = NotOwnJournal(folderPath);
        return std::nullopt;
    }
    const QByteArray name = JournalNameOf(absolute);
    const QString journal = JournalPath(*folder, name);
    std::optional<Fd> locked;
    for (;;) {
        // A journal just set aside is let go before the name is locked again.
        locked.reset();
        Lock lock = Lock::Failed;
        const int fd =
            locked.emplace(LockJournal(*folder, name, true, kSaveLockWaitMs, lock, error)).get();
        if (lock == Lock::Busy) {
            reason = GetLangText(QStringLiteral("SaveJournalBusy"),
                                 QStringLiteral("файл %1 сейчас сохраняет другая программа"))
                         .arg(absolute);
            return std::nullopt;
        }
        if (lock == Lock::NotOwn) {
            reason = NotOwnJournal(journal);
            return std::nullopt;
        }
        if (fd < 0) {
            reason = JournalFailure(folderPath, error);
            return std::nullopt;
        }
        // The journal keeps the only whole copy of what an earlier save left torn.
        const Settled settled = Settle(fd, nullptr);
        if (settled.kind == Settled::Kind::Changed) {
            // Set aside, a journal of this save is made anew; one that stays where it is keeps
            // the only copy of the old content, and the file is left as it is.
            const std::optional<QString> aside = SetJournalAside(*folder, name, fd, *folder, error);
            Tell(settled, aside.value_or(journal));
            if (aside)
                continue;
            reason = GetLangText(QStringLiteral("SaveJournalNotSetAside"),
                                 QStringLiteral("файл изменён после прерванной ранее записи, а "
                                                "журнал с его прежним содержимым %1 не удалось "
                                                "отложить: %2; файл не перезаписан"))
                         .arg(journal, FileErrorReason(error));
            return std::nullopt;
        }
        Tell(settled, journal);
        if (settled.kind == Settled::Kind::Waiting) {
            reason = PendingJournal(settled, journal);
            return std::nullopt;
        }
        break;
    }
    JournalLayout layout;
    bool readFailed = false;
    error = WriteJournal(locked->get(), absolute, targetFd, newBytes, layout, readFailed);
    if (error == 0)
        error = ::fsync(folder->fd.get()) == 0 ? 0 : errno;
    if (error != 0) {
        static_cast<void>(::ftruncate(locked->get(), 0));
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

QString FindJournal(const QString& target) {
    const QString name = QFile::decodeName(JournalNameOf(QFileInfo(target).absoluteFilePath()));
    for (const QString& folder : {StateFolderPath(), CacheFolderPath()}) {
        struct stat st {};
        if (::lstat(EncodedName(folder + name).constData(), &st) == 0)
            return folder + name;
    }
    return {};
}

void RecoverCutOffSave(const QString& target, const Abandon* abandoned) {
    const QByteArray name = JournalNameOf(QFileInfo(target).absoluteFilePath());
    const std::vector<JournalFolder> folders = JournalFolders();
    std::optional<JournalFolder> made;
    for (const JournalFolder& folder : folders) {
        struct stat st {};
        if (::fstatat(folder.fd.get(), name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
            RecoverFrom(folder, name, abandoned, AsideFolder(folders, made, folder));
    }
}

void RecoverCutOffSaves(const CutOffSaveSink& tell, const Abandon* abandoned) {
    const std::vector<JournalFolder> folders = JournalFolders();
    std::optional<JournalFolder> made;
    for (const JournalFolder& folder : folders) {
        for (const QByteArray& name : JournalNames(folder)) {
            if (abandoned != nullptr && *abandoned)
                return;
            const std::optional<CutOffSave> save =
                RecoverFrom(folder, name, abandoned, AsideFolder(folders, made, folder));
            if (save && tell)
                tell(*save);
        }
    }
}

}  // namespace kvx
