#pragma once

#include <sys/types.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

#include "storage/Fd.h"
#include "storage/SaveJournal.h"

namespace kvx {

// The one way the tool writes a file the user keeps (settings, configuration files, reports,
// logs, exports). A regular file without any write permission was made read-only on purpose and
// is not replaced.
//
// The new content goes to a temporary file beside the target, ".<name>.kvx7-XXXXXX", private to
// its owner until it takes the target's mode, that replaces the target only once everything is
// written and on disk: whatever goes wrong on this way, the old file stays whole or the new one
// is complete. When the folder refuses the temporary file or its rename over the target (someone
// else's folder, or a sticky folder only a group may write where the target is another user's)
// and the target is a regular file, it is rewritten in place instead, once the whole new content
// is in memory, with the old content set aside in a journal in the user's state folder (see
// SaveJournal.h): a rewrite that fails part-way puts the old bytes back at once; one cut off
// part-way (killed, or the machine stopped) leaves the file torn until the next start of the
// tool or the next save of that file that reaches it puts them back (SaveJournal.h says when the
// journal is kept instead). While a save runs its temporary file is locked (the save makes sure
// of the lock before it uses the file); a save that was killed leaves it behind unlocked. The
// next save of the same target removes such leftovers before it writes, however fresh, and the
// next start removes those in the tool's own folders once they are older than
// kStaleTemporarySeconds.
//
// Links to the target are followed, except a link in a shared sticky folder (such as /tmp) that
// neither the folder's owner nor the saver made, and a file there that is neither's is not
// written (see SaveTarget.h): such a save is refused, the file left as it was.

// Writes bytes to path. Returns an empty string, or the reason it failed.
QString WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Fills the empty file it is given (by its path: for writers that open files by name), then puts
// that content at path as WriteFileAtomically does. Returns an empty string, or the reason
// produce or the save failed.
using FileProducer = std::function<QString(const QString& fileToFill)>;
QString WriteFileThrough(const QString& path, const FileProducer& produce);

// The rules of the writer, as plain functions.

enum class WriteWay {
    Replace,  // through the temporary file beside the target
    InPlace,  // the folder refuses new files, the target itself may be written
    Fail,
};
// How to go on after creating the temporary file (or renaming it over the target) ended with
// error (an errno value, 0 for success), for a target that is or is not an existing regular
// file.
WriteWay ChooseWriteWay(int error, bool targetIsFile);

// Everything of a temporary file's name of the target's file name but its random end: "." + the
// name + ".kvx7-". A name too long to take 13 more characters is cut and marked with a digest of
// the whole name, so that the temporary file's name stays within the file system's limit.
QString TemporaryPrefix(const QString& targetFileName);
// Whether a folder entry is a temporary file of a save of that target.
bool IsTemporaryOf(const QString& entryName, const QString& targetFileName);

// Removes the temporary files of the target from folder that no running save holds, whatever
// their age; the number removed.
int RemoveStaleTemporaries(const QString& folder, const QString& targetFileName);
inline constexpr int kStaleTemporarySeconds = 60;
// The same for the temporary files of every target in folder, once they are older than
// kStaleTemporarySeconds.
int RemoveStaleTemporaries(const QString& folder);

// What the tool does at start about saves that were cut off: settles their journals (see
// RecoverCutOffSaves, which tells of each outcome), and removes stale temporary files from the
// given folders. Stops before its next piece of work once abandoned is set.
void CleanUpCutOffSaves(const QStringList& folders, const CutOffSaveSink& tell = {},
                        const Abandon* abandoned = nullptr);

// The process's file mode creation mask, read without changing it: umask() itself can only be
// read by setting it, which would race with files other threads create meanwhile.
mode_t FileCreationMask();

// Creates a new, empty temporary file of targetPath beside it, named as the cleaning of stale
// temporaries knows them, mode 0600 and locked while its descriptor is open; for writers that
// build a file of their own and rename it into place. An invalid descriptor with errno set when
// none could be made.
Fd CreateTemporaryBeside(const QString& targetPath, QString& createdPath);

}  // namespace kvx
