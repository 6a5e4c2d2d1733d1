#include "storage/JournalSettle.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <cerrno>

#include "storage/Fd.h"
#include "storage/JournalContent.h"
#include "storage/RegularFile.h"

namespace kvx {

namespace {

Settled Waiting(const QString& file, int error, FileAccess access) {
    return {Settled::Kind::Waiting, file, error, access, {}};
}

Settled Changed(const QString& file, const QString& how) {
    return {Settled::Kind::Changed, file, 0, FileAccess::Read, how};
}

// Opens the file at a journal's path for a check and a put-back. readOnly: only reading was
// allowed. Sets settled when it is not to be read.
Fd OpenJournalTarget(const JournalLayout& layout, Settled& settled, bool& readOnly,
                     struct stat& st) {
    int error = 0;
    Fd fd = [&] {
        Fd writable = OpenRegularFile(layout.path, O_RDWR, st, error);
        readOnly =
            !writable && (error == EACCES || error == EPERM || error == EROFS || error == ETXTBSY);
        return readOnly ? OpenRegularFile(layout.path, O_RDONLY, st, error) : std::move(writable);
    }();
    if (!fd) {
        // Not there, or replaced between the look and the opening: looked at again next time.
        settled = error != 0 ? Waiting(settled.file, error, FileAccess::Read)
                             : Changed(settled.file, QStringLiteral("not a regular file"));
        return fd;
    }
    // A file put in its place, of a size the save could not have left, is never read.
    if (!layout.SizeWithinSave(qint64(st.st_size))) {
        settled = Changed(settled.file, QStringLiteral("%1 bytes, not between the old %2 and the "
                                                       "new %3")
                                            .arg(st.st_size)
                                            .arg(layout.oldSize)
                                            .arg(layout.newSize));
        return Fd(-1);
    }
    return fd;
}

}  // namespace

Settled Settle(int journalFd, const Abandon* abandoned) {
    int error = 0;
    const std::optional<JournalLayout> layout = ReadJournalLayout(journalFd, abandoned, error);
    if (error != 0)
        return Waiting({}, error, FileAccess::Read);
    if (!layout)
        return {};
    Settled settled{Settled::Kind::Done, QFile::decodeName(layout->path), 0, FileAccess::Read, {}};
    bool readOnly = false;
    struct stat st {};
    const Fd file = OpenJournalTarget(*layout, settled, readOnly, st);
    if (!file)
        return settled;
    switch (StateOf(file.get(), qint64(st.st_size), journalFd, *layout, abandoned, error)) {
        case FileState::Old:
        case FileState::New:
            // A save or put-back killed before its sync leaves the whole content in memory only:
            // the journal goes once the file is on the disk.
            if (error == 0 && ::fsync(file.get()) != 0)
                return Waiting(settled.file, errno, FileAccess::Write);
            break;
        case FileState::Changed:
            if (error == 0)
                return Changed(
                    settled.file,
                    QStringLiteral("a sector holds neither the old nor the new content"));
            break;
        case FileState::Torn:
            if ((error = readOnly ? EACCES : PutBackOldContent(file.get(), journalFd, *layout)) !=
                0)
                return Waiting(settled.file, error, FileAccess::Write);
            settled.kind = Settled::Kind::PutBack;
            break;
    }
    if (error != 0)
        return Waiting(settled.file, error, FileAccess::Read);
    return settled;
}

}  // namespace kvx
