// What the tests of files rewritten in place share: contents that tell blocks apart, the
// journals in the state folder, a save cut off after its journal was written, and a child
// process that saves until it is killed.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "storage/Folders.h"
#include "storage/SaveJournal.h"

namespace kvxtest {

inline QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// size bytes of c, with a mark every 64 bytes that tells one block from another.
inline QByteArray Pattern(char c, qsizetype size) {
    QByteArray bytes(size, c);
    for (qsizetype at = 0; at < size; at += 64)
        bytes[at] = char('0' + (at / 64) % 10);
    return bytes;
}

// Whether a file holds what it should, said as its length and the first byte that differs: a
// torn file shows where the new content ends.
inline ::testing::AssertionResult SameBytes(const QByteArray& now, const QByteArray& expected) {
    if (now == expected)
        return ::testing::AssertionSuccess();
    qsizetype at = 0;
    while (at < now.size() && at < expected.size() && now[at] == expected[at])
        ++at;
    return ::testing::AssertionFailure() << now.size() << " bytes where " << expected.size()
                                         << " are expected, the first difference at " << at;
}

// The journals in the state folder that hold something and are tried again.
inline QStringList KeptJournals() {
    QStringList kept;
    for (const QFileInfo& journal :
         QDir(kvx::GetStateFolder())
             .entryInfoList({QStringLiteral("*.kvx7-journal")}, QDir::Files | QDir::System)) {
        if (journal.size() > 0)
            kept << journal.absoluteFilePath();
    }
    return kept;
}

// The journals kept aside in the state folder.
inline QStringList JournalsKeptAside() {
    QStringList aside;
    for (const QFileInfo& journal :
         QDir(kvx::GetStateFolder()).entryInfoList({QStringLiteral("*.kept")}, QDir::Files))
        aside << journal.absoluteFilePath();
    return aside;
}

// Begins a save of next over the file at target and stops it before it writes a byte, as a
// save killed there would: its journal stays.
inline ::testing::AssertionResult CutOffBeforeWriting(const QString& target,
                                                      const QByteArray& next) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return ::testing::AssertionFailure() << "cannot open " << target.toStdString();
    QString reason;
    const std::optional<kvx::SaveJournal> journal =
        kvx::SaveJournal::Begin(target, fd, next, reason);
    ::close(fd);
    if (!journal)
        return ::testing::AssertionFailure() << reason.toStdString();
    return ::testing::AssertionSuccess();
}

// Writes bytes over the file at path from its start and gives it their size.
inline void Overwrite(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_EQ(file.write(bytes), bytes.size());
    ASSERT_TRUE(file.resize(bytes.size()));
}

// A forked child that runs work until it is killed, at the latest when the object goes.
class SavingChild {
public:
    explicit SavingChild(const std::function<void()>& work) {
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(ready[0]);
            if (::write(ready[1], "r", 1) == 1)
                work();
            ::_exit(1);
        }
        ::close(ready[1]);
        char said = 0;
        started_ = pid_ > 0 && ::read(ready[0], &said, 1) == 1;
        ::close(ready[0]);
    }
    ~SavingChild() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    SavingChild(const SavingChild&) = delete;
    SavingChild& operator=(const SavingChild&) = delete;
    bool started() const { return started_; }

private:
    pid_t pid_ = -1;
    bool started_ = false;
};

}  // namespace kvxtest
