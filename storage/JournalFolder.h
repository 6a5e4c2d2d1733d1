#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

#include "storage/Fd.h"
#include "storage/Folders.h"

namespace kvx {

// Where save journals lie (see SaveJournal.h) and which of them are trusted: the folders that
// hold them, the opening and locking of a journal, and the setting aside of one.

// A folder of journals, open. Its own folders ("Ulmora", "KVX7") are opened without following a
// link, so that a link put in their place cannot lead the journals into a folder others write.
struct JournalFolder {
    SpecialFolder special;  // the shell folder it lies in
    QString path;           // with a trailing delimiter
    Fd fd;
    struct stat st {};

    // The user's own, and written by nobody else: only there are journals read or written.
    bool Trusted() const;
    // A line on the warning output that its journals are left alone.
    void WarnNotTrusted() const;
};

// Opens the tool's folder in the given shell folder (the state folder, or the cache folder where
// earlier versions kept journals) without making it; sets error, and gives nothing, when it
// cannot be opened (ELOOP: one of the tool's own folders is a link).
std::optional<JournalFolder> OpenJournalFolder(SpecialFolder special, int& error);
// A line on the warning output that the folder at path, which could not be opened for error, is
// left alone; nothing when it is simply not there.
void WarnFolderNotOpened(const QString& path, int error);

// The name of the journal of a save of the file at absoluteTarget.
QByteArray JournalNameOf(const QString& absoluteTarget);
// The names of the journals in folder.
QList<QByteArray> JournalNames(const JournalFolder& folder);
// The path of the journal name in folder.
QString JournalPath(const JournalFolder& folder, const QByteArray& name);

enum class Lock {
    Held,
    Missing,  // no such journal
    Busy,     // a running save holds it
    NotOwn,   // not the user's own journal
    Failed,
};

// Opens the journal name in folder and locks it, waiting at most waitMs while a running save
// holds it; only a journal of the user's own making (a regular file of mode 0600 that the user
// owns, with no other name) is opened. create: make it when it is missing. Sets lock, and error
// when it failed.
Fd LockJournal(const JournalFolder& folder, const QByteArray& name, bool create, int waitMs,
               Lock& lock, int& error);

// Sets the locked journal name in folder, open as fd, aside under a name that nothing tries
// again, in the folder into: renamed, or copied where into lies on another file system. Its new
// path, or nothing (with error set) when it stays where it is.
std::optional<QString> SetJournalAside(const JournalFolder& folder, const QByteArray& name, int fd,
                                       const JournalFolder& into, int& error);

}  // namespace kvx
