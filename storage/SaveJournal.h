#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

#include "storage/Fd.h"
#include "storage/FileErrorText.h"
#include "storage/JournalFormat.h"

namespace kvx {

// A file rewritten in place holds new bytes over old ones until the rewrite ends: a save cut off
// part-way (killed, or the machine stopped) would leave it torn. As a database's rollback journal
// does, the file's path and old content go to a journal in the user's state folder (see
// Folders.h), written and synced before the first byte of the file is overwritten, and the
// journal is removed once the file holds a whole content again, synced. A journal found later
// belongs to a save that was cut off. While a save runs it holds its journal locked, so that
// another instance neither puts back nor overwrites what it keeps; another save of the same file
// waits for it kSaveLockWaitMs at most, and is then refused.
//
// The journal also holds digests of the new content (see JournalFormat.h). A journal is removed
// only when its file holds one whole content (the old or the new: nothing to undo), when the old
// content has been put back (the file held what the cut-off save left part-way: see
// JournalContent.h), or when the journal itself is no whole journal (cut off while it was
// written: its save had not touched the file yet). The decision rests on the file's path and
// content, never on its device and inode numbers, which a remount changes. On doubt the journal
// stays, tried again at every start and at the next save of the file: when the file is not there
// (a share not mounted yet) or cannot be read or written now. A file that something else changed
// since (a sector the save could not have left, a size outside the old and the new one, no
// regular file any more) is left as it is and its journal kept aside as "<journal>.kept" in the
// state folder, which nothing tries again.
//
// Only journals of the tool's user are trusted: a regular file of mode 0600 that the user owns
// and that has no other name, in a folder the user owns that nobody else may write, reached
// without a link in place of the tool's own folders (see JournalFolder.h). Any other is left
// alone with a line on the warning output: never read, and never written.
class SaveJournal {
public:
    // Takes the journal of target, open as targetFd for reading and writing (waiting a bounded
    // time while a save of it in another process holds it), puts back what a save cut off earlier
    // left there, and keeps the file's present content in it, for a save of newBytes. Sets reason
    // and gives nothing when the content cannot be kept: then the file must not be touched.
    static std::optional<SaveJournal> Begin(const QString& target, int targetFd,
                                            const QByteArray& newBytes, QString& reason);

    SaveJournal(SaveJournal&&) noexcept = default;
    SaveJournal& operator=(SaveJournal&&) = delete;
    // A journal neither finished nor put back stays, for the next start or save of the file.
    ~SaveJournal() = default;

    // The size of the file when the journal began.
    qint64 oldSize() const { return layout_.oldSize; }
    // The file holds a whole content again and it is on disk: the journal goes.
    void Finish();
    // Puts the old content back into the file and, once that is on disk, finishes. Gives 0, or
    // the errno value that stopped it (the journal then stays).
    int PutBack(int targetFd);

private:
    SaveJournal(Fd folder, QByteArray name, Fd fd, JournalLayout layout)
        : folder_(std::move(folder)),
          name_(std::move(name)),
          fd_(std::move(fd)),
          layout_(std::move(layout)) {}

    Fd folder_;
    QByteArray name_;
    Fd fd_;
    JournalLayout layout_;
};

// How long a save waits for the lock of its file's journal, held by a save in another process.
inline constexpr int kSaveLockWaitMs = 3000;

// What became of the journal of a save that was cut off, for the user to be told.
struct CutOffSave {
    enum class Outcome {
        PutBack,    // the file holds its old content again; the journal is gone
        Waiting,    // the file is not there, cannot be put back now, or another program's save
                    // holds the journal: the journal stays
        KeptAside,  // the file was changed since and left as it is; the journal is kept aside
    };
    Outcome outcome = Outcome::PutBack;
    QString file;     // the file the save was writing
    QString journal;  // where its old content is kept now (Waiting, KeptAside)
    int error = 0;    // Waiting: what keeps the file out of reach (ENOENT: it is not there;
                      // EWOULDBLOCK: another program's save holds the journal)
    FileAccess access = FileAccess::Read;  // Waiting: what failed, a read or a write
};
// Told of each journal's outcome as it comes.
using CutOffSaveSink = std::function<void(const CutOffSave&)>;

// The path of the journal of target in the state folder or the cache folder, empty when there is
// none.
QString FindJournal(const QString& target);
// Settles the journal of target, if a save of it was cut off and no save of it runs now (a save
// of target does this first, within a bound: see RecoveryRun.h). Outcomes are written to the
// warning output. Stops before its next piece of work once abandoned is set.
void RecoverCutOffSave(const QString& target, const Abandon* abandoned = nullptr);
// The same for every journal in the state folder and in the cache folder where earlier versions
// kept them, at start; each outcome also goes to tell. Stops before its next piece of work once
// abandoned is set, leaving what it has not settled for the next start.
void RecoverCutOffSaves(const CutOffSaveSink& tell = {}, const Abandon* abandoned = nullptr);

}  // namespace kvx
