#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <QString>

namespace kvx {

// Whether a save may follow a symbolic link owned by linkOwner that lies in a folder of the given
// status, for a saver of user id saver. In a sticky folder that every user may write (such as
// /tmp) anyone may plant a link where another user will save, so such a link is followed only
// when it is the folder owner's or the saver's own: the kernel's rule for protected links, kept
// here too because the kernel may not enforce it and the writer resolves links itself.
bool MayFollowLink(uid_t linkOwner, const struct stat& folder, uid_t saver);

// The file a save of path writes: path with its links followed, the absolute path of the linked
// file when it exists, else path unchanged (a link to nothing is replaced, not written through).
// A link that MayFollowLink refuses sets refusal and gives an empty path.
QString ResolveSaveTarget(const QString& path, QString& refusal);

}  // namespace kvx
