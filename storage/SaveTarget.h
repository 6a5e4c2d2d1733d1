#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

namespace kvx {

// Whether a save may follow a symbolic link, or write a file, owned by owner that lies in a
// folder of the given status, for a saver of user id saver. In a sticky folder that every user
// may write (such as /tmp) anyone may plant a link or a file where another user will save, so
// such an entry is used only when it is the folder owner's or the saver's own: the kernel's rule
// for protected links and regular files, kept here too because the kernel may not enforce it,
// the writer resolves links itself, and rewriting a file in place opens it without creating it.
bool MayUseEntry(uid_t owner, const struct stat& folder, uid_t saver);

// The file a save of path writes: path with its links followed, the absolute path of the linked
// file when it exists, else path unchanged (a link to nothing is replaced, not written through).
// A link that MayUseEntry refuses sets refusal and gives an empty path.
QString ResolveSaveTarget(const QString& path, QString& refusal);

// The reason not to write over the entry of status entry that stands at target (a path whose
// links are resolved), when MayUseEntry refuses it in target's folder; empty when it may be
// written.
QString OtherUsersFileRefusal(const QString& target, const struct stat& entry);
// The same for whatever stands at target now; empty when nothing does.
QString OtherUsersFileRefusal(const QString& target);

}  // namespace kvx
