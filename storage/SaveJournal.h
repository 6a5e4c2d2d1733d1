#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

#include "storage/Fd.h"

namespace kvx {

// A file rewritten in place holds new bytes over old ones until the rewrite ends: a save cut off
// part-way (killed, or the machine stopped) would leave it torn. As a database's rollback journal
// does, the file's path, device and inode numbers and old content go to a journal in the user's
// cache folder, written and synced before the first byte of the file is overwritten, and the
// journal is removed once the file holds a whole content again, synced. A journal found later
// belongs to a save that was cut off. While a save runs it holds its journal locked, so that
// another instance neither puts back nor overwrites what it keeps; another save of the same file
// waits for it, without a time limit.
//
// The journal also holds a digest of each 4 KiB block of the new content. The old content is put
// back only over a file at the journal's path that has the device and inode numbers it had and
// whose every block is of the old or of the new content, as the cut-off save left it. A file that
// holds a whole content already, and a journal cut off while it was written, need nothing. The
// journal is removed, with a line on the warning output, and the file left as it is, also when
// the file is not there (gone, or on a share not mounted yet), is another file (replaced, or
// given other numbers by a remount) or was changed since (by something else, or by a power cut
// that tore a block within itself). Only when the file or the journal cannot be read, or the
// file cannot be written, does the journal stay, for the next start or save. Being in a cache
// folder, a journal is also lost when that folder is emptied.
class SaveJournal {
public:
    // Takes the journal of target, open as targetFd for reading and writing (waiting while a
    // save of it in another process holds it), puts back what a save cut off earlier left there
    // (in the cases named above), and keeps the file's present content in it, for a save of
    // newBytes. Sets reason and gives nothing when the content cannot be kept: then the file must
    // not be touched.
    static std::optional<SaveJournal> Begin(const QString& target, int targetFd,
                                            const QByteArray& newBytes, QString& reason);

    SaveJournal(SaveJournal&&) noexcept = default;
    SaveJournal& operator=(SaveJournal&&) = delete;
    // A journal neither finished nor put back stays, for the next start or save of the file.
    ~SaveJournal() = default;

    // The content the file held when the journal began.
    const QByteArray& old() const { return old_; }
    // The file holds a whole content again and it is on disk: the journal goes.
    void Finish();
    // Puts the old content back into the file and, once that is on disk, finishes. Gives 0, or
    // the errno value that stopped it (the journal then stays).
    int PutBack(int targetFd);

private:
    SaveJournal(QString path, Fd fd, QByteArray old)
        : path_(std::move(path)), fd_(std::move(fd)), old_(std::move(old)) {}

    QString path_;
    Fd fd_;
    QByteArray old_;
};

// Puts back the old content of target when a save of it was cut off, no save of it runs now and
// the journal allows it (see above; a save of target does this first). Failures, and journals
// removed for a file that is gone, another file or changed, are written to the warning output.
void RecoverCutOffSave(const QString& target);
// The same for every journal in the cache folder, at start; the number of files put back.
int RecoverCutOffSaves();

}  // namespace kvx
