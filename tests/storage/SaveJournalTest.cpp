// The journal of a save cut off part-way, at the next start: the old content goes back over a
// file left torn once the file can be reached, the journal stays on every doubt, a file changed
// since is left as it is with its journal kept aside, a journal not of the user's own is never
// used, and nothing waits without a bound.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "JournalTestSupport.h"
#include "storage/AtomicFile.h"
#include "storage/FileErrorText.h"
#include "storage/Folders.h"
#include "storage/JournalFolder.h"
#include "storage/SaveJournal.h"
#include "storage/StartRecovery.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/Forked.h"
#include "support/LoopFileSystem.h"
#include "support/ScopedEnv.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "support/WarningLog.h"

namespace {

using kvx::CutOffSave;
using kvxtest::CutOffBeforeWriting;
using kvxtest::JournalsKeptAside;
using kvxtest::KeptJournals;
using kvxtest::Pattern;
using kvxtest::ReadAll;
using kvxtest::SameBytes;
using kvxtest::WarningLog;
using Outcome = kvx::CutOffSave::Outcome;

const QByteArray kOld = Pattern('o', 10000);
const QByteArray kNext = Pattern('n', 6000);
// A save of kNext over kOld cut off after its first block.
const QByteArray kTorn = kNext.left(4096) + kOld.mid(4096);

// What the start does, waited for as long as it takes.
kvx::StartRecovery Start() {
    return kvx::RecoverAtStart({}, std::chrono::minutes(1));
}

::testing::AssertionResult Told(const kvx::StartRecovery& recovery,
                                const std::vector<std::pair<Outcome, QString>>& expected) {
    if (!recovery.finished)
        return ::testing::AssertionFailure() << "the start's recovery did not end";
    std::vector<std::pair<Outcome, QString>> told;
    for (const CutOffSave& save : recovery.saves)
        told.emplace_back(save.outcome, save.file);
    if (told == expected)
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure() << "told:";
    for (const auto& [outcome, file] : told)
        failure << " " << int(outcome) << " " << file.toStdString();
    return failure;
}

int LinesNaming(const QString& path) {
    return int(WarningLog::Lines().filter(path).size());
}

// Writes bytes as the user's own journal at path, as a save of the tool would have left it.
::testing::AssertionResult PlaceJournal(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return ::testing::AssertionFailure() << file.errorString().toStdString();
    return ::testing::AssertionSuccess();
}

// Where the journal of a save of target lies in the state folder.
QString StateJournalOf(const QString& target) {
    return kvx::GetStateFolder() +
           QString::fromLatin1(kvx::JournalNameOf(QFileInfo(target).absoluteFilePath()));
}

class SaveJournalTest : public ::testing::Test {
protected:
    // The journals of each test in folders of its own.
    void UseFolders(const QString& name) {
        state.emplace("XDG_STATE_HOME",
                      QFile::encodeName(dir.file(name + QStringLiteral("/state"))));
        cache.emplace("XDG_CACHE_HOME",
                      QFile::encodeName(dir.file(name + QStringLiteral("/cache"))));
    }
    void SetUp() override { UseFolders(QStringLiteral("test")); }

    kvxtest::TempDir dir;
    std::optional<kvxtest::ScopedEnv> state;
    std::optional<kvxtest::ScopedEnv> cache;
};

// Each way a cut-off save may have left its file, and the start that first reaches the file: a
// torn file gets its old content back, whether it tore at a block, at a 512-byte sector within
// one (a power cut), or at the old tail; a file on another inode (a remount, a copy) is judged by
// its content; a file that is not there (a share not mounted yet) keeps its journal until the
// start after it is back. A file holding one whole content needs nothing. No journal is left.
TEST_F(SaveJournalTest, ACutOffSaveEndsWholeAtTheFirstStartThatReachesItsFile) {
    enum class Left { Torn, TornAtASector, TornAtTheEnd, New, Old, OnAnotherInode, Away };
    const struct {
        const char* name;
        Left left;
        QByteArray bytes;
        bool putBack;
    } cases[] = {
        {"torn at a block", Left::Torn, kTorn, true},
        {"torn at a sector within a block", Left::TornAtASector,
         kNext.left(4096 + 1536) + kOld.mid(4096 + 1536), true},
        {"new content written, old tail not yet cut", Left::TornAtTheEnd,
         kNext + kOld.mid(kNext.size()), true},
        {"new content whole", Left::New, kNext, false},
        {"old content whole", Left::Old, kOld, false},
        {"torn, on another inode", Left::OnAnotherInode, kTorn, true},
        {"torn, and not there at the first start", Left::Away, kTorn, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), kOld);
        ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
        const QString away = target + QStringLiteral(".away");
        if (c.left == Left::OnAnotherInode || c.left == Left::Away) {
            dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv.away"), c.bytes);
            if (c.left == Left::OnAnotherInode)
                ASSERT_TRUE(QFile::remove(target) && QFile::rename(away, target));
            else
                ASSERT_TRUE(QFile::remove(target));
        } else {
            kvxtest::Overwrite(target, c.bytes);
        }
        if (c.left == Left::Away) {
            const WarningLog warnings;
            const kvx::StartRecovery first = Start();
            EXPECT_TRUE(Told(first, {{Outcome::Waiting, target}}));
            ASSERT_EQ(first.saves.size(), 1u);
            EXPECT_EQ(first.saves[0].error, ENOENT);
            EXPECT_EQ(QStringList(first.saves[0].journal), KeptJournals());
            EXPECT_FALSE(QFile::exists(target));
            EXPECT_EQ(LinesNaming(target), 1) << WarningLog::Lines().join(u'\n').toStdString();
            ASSERT_TRUE(QFile::rename(away, target));  // the share is back
        }
        const WarningLog warnings;
        const kvx::StartRecovery recovery = Start();
        if (c.putBack)
            EXPECT_TRUE(Told(recovery, {{Outcome::PutBack, target}}));
        else
            EXPECT_TRUE(Told(recovery, {}));
        EXPECT_TRUE(SameBytes(ReadAll(target), c.putBack ? kOld : c.bytes));
        EXPECT_EQ(KeptJournals(), QStringList());
        EXPECT_EQ(JournalsKeptAside(), QStringList());
        EXPECT_EQ(LinesNaming(target), c.putBack ? 1 : 0)
            << WarningLog::Lines().join(u'\n').toStdString();
    }
}

// Where the file system cannot take the room for a longer content at once (ext2 and ext3 files,
// a share without allocation), the C library takes it by writing a zero in each block, and the
// file grows as it does: a save cut off then leaves a size between the old and the new, every
// sector old, new or the zeros of room taken. That is the save's own tearing, not another
// program's change: the old content goes back.
TEST_F(SaveJournalTest, ASaveCutOffWhileItsFileGrewGetsTheOldContentBack) {
    const QByteArray longer = Pattern('n', 20000);
    const struct {
        const char* name;
        QByteArray left;
    } cases[] = {
        {"room taken up to a block", kOld + QByteArray(4096, '\0')},
        {"room taken up to within a sector", kOld + QByteArray(1500, '\0')},
        {"new content written up to a sector", longer.left(12288)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), kOld);
        ASSERT_TRUE(CutOffBeforeWriting(target, longer));
        kvxtest::Overwrite(target, c.left);
        const WarningLog warnings;
        EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
        EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
        EXPECT_EQ(KeptJournals(), QStringList());
        EXPECT_EQ(JournalsKeptAside(), QStringList());
    }
}

// A power cut may keep what a longer save wrote over the old bytes but not the size it took
// first (the data reached the disk, the size change had not been committed): the file has its old
// size, and the sector where the old content ends holds new bytes only up to that end. Every
// sector is the save's own, so the old content goes back.
TEST_F(SaveJournalTest, APowerCutThatKeptALongerSavesBytesButNotItsSizeGetsTheOldContentBack) {
    const QByteArray longer = Pattern('n', 20000);
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, longer));
    kvxtest::Overwrite(target, longer.left(kOld.size()));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
    EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
    EXPECT_EQ(JournalsKeptAside(), QStringList());
}

// A put-back of a shorter save's old content grows the file back block by block: one cut off in
// turn (the start killed, the power cut again) leaves a size between the new and the old, every
// block old. The next start ends the put-back rather than take the file for changed.
TEST_F(SaveJournalTest, APutBackCutOffWhileItGrewTheFileBackIsEndedAtTheNextStart) {
    const QByteArray longOld = Pattern('o', 20000);
    const QString target = dir.write(QStringLiteral("files/x.csv"), longOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    kvxtest::Overwrite(target, longOld.left(12288));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
    EXPECT_TRUE(SameBytes(ReadAll(target), longOld));
    EXPECT_EQ(JournalsKeptAside(), QStringList());
}

// A power cut may in turn cut off that put-back once the file took back some of its old size but
// before the old bytes there reached the disk: the file system shows what the disk holds past the
// new end, zeros (the tail the save's cut left zeroed, room not yet written). Those sectors are
// the put-back's own, not another program's: the next start ends the put-back.
TEST_F(SaveJournalTest, APutBackCutOffByAPowerCutWhileItGrewTheFileBackIsEndedAtTheNextStart) {
    const QByteArray longOld = Pattern('o', 20000);
    const QString target = dir.write(QStringLiteral("files/x.csv"), longOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    // The first power cut kept the save's cut to the new size but not its first block; the
    // put-back then took the size up to its third block before the second.
    kvxtest::Overwrite(
        target, longOld.left(4096) + kNext.mid(4096) + QByteArray(12288 - kNext.size(), '\0'));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
    EXPECT_TRUE(SameBytes(ReadAll(target), longOld));
    EXPECT_EQ(KeptJournals(), QStringList());
    EXPECT_EQ(JournalsKeptAside(), QStringList());
}

// A put-back of a longer save's old content writes the old bytes over the file's start and then
// cuts the file back to the old size: one cut off in between (the start killed, or a power cut
// that kept the bytes but not the size change) leaves the sector where the old content ends
// holding the old bytes up to that end and the new ones after it. The next start ends the
// put-back rather than take the file for changed.
TEST_F(SaveJournalTest, APutBackOfALongerSaveCutOffBeforeItCutTheFileBackIsEndedAtTheNextStart) {
    const QByteArray longer = Pattern('n', 20000);
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, longer));
    kvxtest::Overwrite(target, kOld + longer.mid(kOld.size()));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
    EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
    EXPECT_EQ(KeptJournals(), QStringList());
    EXPECT_EQ(JournalsKeptAside(), QStringList());
}

// The file's pages of the page cache that are not on the disk yet (dirty or being written), or -1
// where the system cannot say.
qint64 PagesNotOnDisk(const QString& path) {
    struct Range {
        quint64 offset = 0;
        quint64 length = 0;  // to the file's end
    } range;
    struct {
        quint64 cached, dirty, writeback, evicted, recentlyEvicted;
    } counts{};
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    constexpr long kCachestat = 451;
    const long done = fd < 0 ? -1 : ::syscall(kCachestat, fd, &range, &counts, 0);
    if (fd >= 0)
        ::close(fd);
    return done == 0 ? qint64(counts.dirty + counts.writeback) : -1;
}

// A save killed after it wrote its whole content but before that content reached the disk leaves
// the file whole in memory only. The start that finds it whole drops its journal only once the
// content is on the disk: a power cut soon after would otherwise leave the file torn, with no
// journal to put it back.
TEST_F(SaveJournalTest, AJournalOfAFileFoundWholeGoesOnlyOnceTheFileIsOnTheDisk) {
    kvxtest::LoopFileSystem disk(dir.file(QStringLiteral("disk")),
                                 dir.file(QStringLiteral("disk.img")), QStringLiteral("ext4"),
                                 8192);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const QString target = dir.file(QStringLiteral("disk")) + QStringLiteral("/x.csv");
    ASSERT_EQ(kvx::WriteFileAtomically(target, kOld), QString());
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    kvxtest::Overwrite(target, kNext);
    const qint64 before = PagesNotOnDisk(target);
    if (before < 0)
        GTEST_SKIP() << "the system cannot say which pages of a file are on the disk";
    if (before == 0)
        GTEST_SKIP() << "the system wrote the file to the disk meanwhile";
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {}));
    ASSERT_EQ(KeptJournals(), QStringList());
    EXPECT_EQ(PagesNotOnDisk(target), 0);
    EXPECT_TRUE(SameBytes(ReadAll(target), kNext));
}

// A file that something else changed since the save was cut off is left as it is: one sector
// that is neither old nor new, another size, no regular file any more. Its journal, the only
// copy of the old content, is kept aside under a name that the next start passes by, and the
// start says where.
TEST_F(SaveJournalTest, AFileChangedSinceIsLeftAsItIsWithItsJournalKeptAside) {
    enum class Change { Sector, Size, Pipe, Link };
    const struct {
        const char* name;
        Change change;
    } cases[] = {
        {"a sector neither old nor new", Change::Sector},
        {"another size", Change::Size},
        {"a named pipe in its place", Change::Pipe},
        {"a link in its place", Change::Link},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), kOld);
        const QByteArray native = QFile::encodeName(target);
        ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
        QByteArray left = kTorn;
        switch (c.change) {
            case Change::Sector:
                left[5200] = 'X';
                kvxtest::Overwrite(target, left);
                break;
            case Change::Size:
                left = Pattern('e', 7777);
                kvxtest::Overwrite(target, left);
                break;
            case Change::Pipe:
                ASSERT_TRUE(QFile::remove(target));
                ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);
                break;
            case Change::Link: {
                const QString copy =
                    dir.write(QLatin1String(c.name) + QStringLiteral("/copy.csv"), kTorn);
                ASSERT_TRUE(QFile::remove(target));
                ASSERT_EQ(::symlink(QFile::encodeName(copy).constData(), native.constData()), 0);
                break;
            }
        }
        struct stat before {};
        ASSERT_EQ(::lstat(native.constData(), &before), 0);
        const QStringList journal = KeptJournals();
        ASSERT_EQ(journal.size(), 1);
        const QByteArray kept = ReadAll(journal[0]);

        const WarningLog warnings;
        const kvx::StartRecovery recovery = Start();
        EXPECT_TRUE(Told(recovery, {{Outcome::KeptAside, target}}));
        EXPECT_EQ(JournalsKeptAside(), QStringList(journal[0] + QStringLiteral(".kept")));
        if (!recovery.saves.empty()) {
            EXPECT_EQ(recovery.saves[0].journal, journal[0] + QStringLiteral(".kept"));
        }
        EXPECT_EQ(ReadAll(journal[0] + QStringLiteral(".kept")), kept);
        EXPECT_EQ(KeptJournals(), QStringList());
        struct stat after {};
        ASSERT_EQ(::lstat(native.constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_mode, before.st_mode);
        if (S_ISREG(after.st_mode)) {
            EXPECT_TRUE(SameBytes(ReadAll(target), left));
        }
        EXPECT_EQ(LinesNaming(target), 1) << WarningLog::Lines().join(u'\n').toStdString();

        // Said once: the next start passes the journal kept aside by.
        EXPECT_TRUE(Told(Start(), {}));
        EXPECT_EQ(JournalsKeptAside().size(), 1);
    }
}

// Another program that added a few bytes to the old content after the save was cut off (before
// it wrote a byte) made a file of a size between the old and the new one, every whole sector
// old. Where the old content ends at a sector (an empty file among them), the bytes added fill
// only a last sector that is cut short past the old end: they are another program's, not room
// the save took, and the file is left as it is, its journal kept aside.
TEST_F(SaveJournalTest, BytesAddedPastAnOldContentThatEndsAtASectorAreLeftAsTheyAre) {
    const QByteArray added("a line another program added\n");
    const struct {
        const char* name;
        QByteArray old;
    } cases[] = {
        {"old content of two sectors", Pattern('o', 1024)},
        {"empty old content", QByteArray()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), c.old);
        ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
        kvxtest::Overwrite(target, c.old + added);
        const QStringList journal = KeptJournals();
        ASSERT_EQ(journal.size(), 1);
        const WarningLog warnings;
        EXPECT_TRUE(Told(Start(), {{Outcome::KeptAside, target}}));
        EXPECT_TRUE(SameBytes(ReadAll(target), c.old + added));
        EXPECT_EQ(JournalsKeptAside(), QStringList(journal[0] + QStringLiteral(".kept")));
    }
}

// A torn file replaced by a large sparse one is recognised by its size alone: the start leaves
// it as it is, its journal kept aside, without reading a byte of it. On a file system that
// stamps every read into the access time, the time stays as it was.
TEST_F(SaveJournalTest, AFileReplacedByALargeOneIsNotRead) {
    constexpr qint64 kLarge = qint64(3) << 30;
    std::optional<kvxtest::SmallFileSystem> stamped;
    QString folder = dir.file(QStringLiteral("share"));
    if (::geteuid() == 0) {
        stamped.emplace(folder, 1024, MS_STRICTATIME);
        if (!stamped->ok())
            stamped.reset();
    }
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/export.csv");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kOld), kOld.size());
    }
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    const QByteArray native = QFile::encodeName(target);
    {
        const QString large = folder + QStringLiteral("/large");
        QFile file(large);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(kLarge));
        file.close();
        ASSERT_EQ(::rename(QFile::encodeName(large).constData(), native.constData()), 0);
    }
    const timespec longAgo{.tv_sec = 1'000'000'000, .tv_nsec = 0};
    const timespec times[2] = {longAgo, longAgo};
    ASSERT_EQ(::utimensat(AT_FDCWD, native.constData(), times, 0), 0);

    const WarningLog warnings;
    const kvx::StartRecovery recovery = Start();
    EXPECT_TRUE(Told(recovery, {{Outcome::KeptAside, target}}));
    EXPECT_EQ(JournalsKeptAside().size(), 1);
    // The size check is what turned it down.
    EXPECT_EQ(WarningLog::Lines().filter(QStringLiteral("3221225472 bytes")).size(), 1)
        << WarningLog::Lines().join(u'\n').toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_EQ(st.st_size, kLarge);
    if (stamped) {
        EXPECT_EQ(st.st_atim.tv_sec, longAgo.tv_sec) << "the file was read";
    } else {
        std::cout << "no file system stamping every read: the access time is not checked\n";
    }
}

// Only the user's own journal is trusted: a regular file of mode 0600 that the user owns, in a
// folder the user owns. Any other is left alone, never read and never written, with a line on
// the warning output; a save in place of its file is refused rather than use it, and says why.
TEST_F(SaveJournalTest, OnlyTheUsersOwnJournalIsUsed) {
    const uid_t other = 65534;
    enum class Trust { Mode, Owner, FolderOwner, Link, FolderMode, FolderLink };
    const struct {
        const char* name;
        Trust trust;
        bool needsRoot;
    } cases[] = {
        {"mode 0644", Trust::Mode, false},
        {"another owner", Trust::Owner, true},
        {"a folder of another owner", Trust::FolderOwner, true},
        {"a link in the journal's place", Trust::Link, false},
        // Where others may plant a second name of their choosing at the journal's name.
        {"a folder every user may write", Trust::FolderMode, false},
        {"a link in the folder's place", Trust::FolderLink, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && ::geteuid() != 0) {
            std::cout << c.name << ": skipped, a file of another owner can be made only by root\n";
            continue;
        }
        UseFolders(QLatin1String(c.name));
        const QString folder = dir.file(QLatin1String(c.name) + QStringLiteral("/files"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target =
            dir.write(QLatin1String(c.name) + QStringLiteral("/files/x.csv"), kOld);
        ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
        kvxtest::Overwrite(target, kTorn);
        const QString journal = KeptJournals().value(0);
        ASSERT_FALSE(journal.isEmpty());
        const QByteArray kept = ReadAll(journal);
        const QByteArray native = QFile::encodeName(journal);
        QString named = journal;  // what the warning and the refusal name
        switch (c.trust) {
            case Trust::Mode:
                ASSERT_EQ(::chmod(native.constData(), 0644), 0);
                break;
            case Trust::Owner:
                ASSERT_EQ(::lchown(native.constData(), other, other), 0);
                break;
            case Trust::FolderOwner:
                named = kvx::StateFolderPath();
                ASSERT_EQ(::chown(QFile::encodeName(named).constData(), other, other), 0);
                break;
            case Trust::Link: {
                const QString elsewhere = dir.file(QLatin1String(c.name) + QStringLiteral("/j"));
                ASSERT_TRUE(QFile::rename(journal, elsewhere));
                ASSERT_EQ(::symlink(QFile::encodeName(elsewhere).constData(), native.constData()),
                          0);
                break;
            }
            case Trust::FolderMode:
                named = kvx::StateFolderPath();
                ASSERT_EQ(::chmod(QFile::encodeName(named).constData(), 01777), 0);
                break;
            case Trust::FolderLink: {
                named = kvx::StateFolderPath();
                const QByteArray own = QFile::encodeName(named.chopped(1));
                const QByteArray shared =
                    QFile::encodeName(dir.file(QLatin1String(c.name) + QStringLiteral("/shared")));
                ASSERT_EQ(::rename(own.constData(), shared.constData()), 0);
                ASSERT_EQ(::symlink(shared.constData(), own.constData()), 0);
                break;
            }
        }
        {
            const WarningLog warnings;
            EXPECT_TRUE(Told(Start(), {}));
            EXPECT_TRUE(SameBytes(ReadAll(target), kTorn));
            EXPECT_EQ(ReadAll(journal), kept);
            EXPECT_EQ(LinesNaming(named), 1) << WarningLog::Lines().join(u'\n').toStdString();
        }
        const kvxtest::FolderWithoutNewFiles locked(folder);
        if (!locked.ok())
            GTEST_SKIP() << locked.why();
        const WarningLog warnings;
        const QString reason = kvx::WriteFileAtomically(target, kNext);
        EXPECT_TRUE(reason.contains(named)) << reason.toStdString();
        EXPECT_TRUE(SameBytes(ReadAll(target), kTorn));
        EXPECT_EQ(ReadAll(journal), kept);
    }
}

// A journal's name that is a second name (a hard link) of another file is no journal of the
// user's own making: a save never empties that file nor writes into it. Such a link is what
// another user plants, again and again until a save takes it, where a start as root (sudo -E)
// keeps its journals once that user has pointed root's state folder at a shared folder; the
// kernel stops links to files of others only where protected_hardlinks is set. The save's own
// look at its journal removes a link found before it: the link taken is one planted after it.
TEST_F(SaveJournalTest, AJournalNameThatIsAHardLinkOfAnotherFileIsNotWrittenThrough) {
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    const QByteArray precious("the only copy of a private key\n");
    const QString key = dir.write(QStringLiteral("key"), precious);
    ASSERT_TRUE(QFile::setPermissions(key, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    const QByteArray path = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    const QString journal =
        kvx::GetStateFolder() +
        QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex()) +
        QStringLiteral(".kvx7-journal");
    ASSERT_EQ(::link(QFile::encodeName(key).constData(), QFile::encodeName(journal).constData()),
              0);

    const WarningLog warnings;
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    QString reason;
    std::optional<kvx::SaveJournal> begun = kvx::SaveJournal::Begin(target, fd, kNext, reason);
    EXPECT_TRUE(SameBytes(ReadAll(key), precious));
    if (begun)
        begun->Finish();
    ::close(fd);
    EXPECT_TRUE(SameBytes(ReadAll(key), precious));
}

// A journal of a file changed since that cannot be kept aside (every name beside it taken, or a
// rename the state folder refuses) stays where it is. A save of that file is then refused for
// what it is, at once: not after waiting for its own lock on that journal, as if another program
// were saving the file.
TEST_F(SaveJournalTest, AJournalThatCannotBeKeptAsideIsNotTakenForAnotherProgramsSave) {
    const QString folder = dir.file(QStringLiteral("files"));
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    QByteArray changed = kTorn;
    changed[5200] = 'X';
    kvxtest::Overwrite(target, changed);
    const QStringList journal = KeptJournals();
    ASSERT_EQ(journal.size(), 1);
    for (int i = 1; i < 100; ++i) {
        const QString aside = journal[0] + (i == 1 ? QString() : QStringLiteral(".%1").arg(i)) +
                              QStringLiteral(".kept");
        QFile taken(aside);
        ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    }
    const kvxtest::FolderWithoutNewFiles locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    const WarningLog warnings;
    const QString reason = kvx::WriteFileAtomically(target, Pattern('m', 3000));
    EXPECT_FALSE(reason.isEmpty());
    EXPECT_FALSE(reason.contains(QStringLiteral("сейчас сохраняет другая программа")))
        << reason.toStdString();
    EXPECT_TRUE(SameBytes(ReadAll(target), changed));
    EXPECT_EQ(KeptJournals(), journal);
}

// The state folder holds the old content of the user's files, private ones among them: the tool
// makes it, and every folder it makes on the way to it, open to the user alone.
TEST_F(SaveJournalTest, TheStateFolderIsMadeOpenToTheUserAlone) {
    UseFolders(QStringLiteral("fresh"));
    const QString made = dir.file(QStringLiteral("fresh/state"));
    ASSERT_FALSE(QFileInfo::exists(made));
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    for (QString folder = kvx::StateFolderPath().chopped(1); folder.size() >= made.size();
         folder = QFileInfo(folder).path()) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u) << folder.toStdString();
    }
}

// The cache folder, where the previous version kept its journals, is emptied by cleaning tools:
// a journal found there whose file was changed since is kept aside in the state folder, moved
// where the two share a file system and copied where they do not, and none is left behind.
TEST_F(SaveJournalTest, AJournalOfTheCacheFolderIsKeptAsideInTheStateFolder) {
    const struct {
        const char* name;
        bool cacheOnItsOwnFileSystem;
    } cases[] = {{"one file system", false}, {"the cache on a file system of its own", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        std::optional<kvxtest::SmallFileSystem> cacheDisk;
        if (c.cacheOnItsOwnFileSystem) {
            if (::geteuid() != 0) {
                std::cout << c.name << ": skipped, mounting a file system needs root\n";
                continue;
            }
            cacheDisk.emplace(dir.file(QLatin1String(c.name) + QStringLiteral("/cache")), 1024);
            if (!cacheDisk->ok())
                GTEST_SKIP() << cacheDisk->why();
        }
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), kOld);
        ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
        const QStringList journal = KeptJournals();
        ASSERT_EQ(journal.size(), 1);
        const QByteArray kept = ReadAll(journal[0]);
        const QString name = QFileInfo(journal[0]).fileName();
        const QString cacheFolder = kvx::CacheFolderPath();
        ASSERT_TRUE(QDir().mkpath(cacheFolder));
        {
            QFile file(cacheFolder + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            ASSERT_EQ(file.write(kept), kept.size());
            ASSERT_TRUE(file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        }
        ASSERT_TRUE(QFile::remove(journal[0]));
        QByteArray changed = kTorn;
        changed[5200] = 'X';
        kvxtest::Overwrite(target, changed);

        const WarningLog warnings;
        const kvx::StartRecovery recovery = Start();
        EXPECT_TRUE(Told(recovery, {{Outcome::KeptAside, target}}));
        const QString aside = kvx::StateFolderPath() + name + QStringLiteral(".kept");
        EXPECT_EQ(JournalsKeptAside(), QStringList(aside));
        if (!recovery.saves.empty()) {
            EXPECT_EQ(recovery.saves[0].journal, aside);
        }
        EXPECT_EQ(ReadAll(aside), kept);
        EXPECT_EQ(QFileInfo(aside).permissions(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ReadUser |
                                                      QFileDevice::WriteUser);
        EXPECT_EQ(QDir(cacheFolder).entryList(QDir::Files | QDir::Hidden), QStringList());
        EXPECT_TRUE(SameBytes(ReadAll(target), changed));
    }
}

// A save in place of a file whose earlier save was cut off, whose old content cannot be put back
// now (here the file must grow back and the disk is full), is refused with what keeps it: that an
// earlier save was cut off, why its old content is not back, and where it is kept. The file and
// the journal stay as they were.
TEST_F(SaveJournalTest, ASaveOfAFileWhoseCutOffSaveCannotBePutBackSaysWhereItsOldContentIs) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const kvxtest::SmallFileSystem disk(dir.file(QStringLiteral("disk")), 256);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const QString folder = dir.file(QStringLiteral("disk/files"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray longOld = Pattern('o', 40000);
    const QString target = folder + QStringLiteral("/x.csv");
    kvxtest::Overwrite(target, longOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    const QByteArray left = longOld.left(12288);  // a put-back cut off while it grew the file
    kvxtest::Overwrite(target, left);
    disk.Fill(QStringLiteral("filler"));
    const QStringList journal = KeptJournals();
    ASSERT_EQ(journal.size(), 1);
    const kvxtest::FolderWithoutNewFiles locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << locked.why();

    const WarningLog warnings;
    const QString reason = kvx::WriteFileAtomically(target, Pattern('m', 3000));
    EXPECT_TRUE(reason.contains(QStringLiteral("была прервана"))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(kvx::FileErrorText(ENOSPC, kvx::FileAccess::Write)))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(journal[0])) << reason.toStdString();
    EXPECT_TRUE(SameBytes(ReadAll(target), left));
    EXPECT_EQ(KeptJournals(), journal);
}

// A save's first step settles what an earlier save of its file, cut off, left there. On a file
// system that does not answer (a hung share; here one frozen, where every write waits) that step
// does not hold the window: the save is refused after a bounded wait, saying that the earlier
// save could not be checked and where its journal is kept, and so is every save of that file at
// once while the check still waits. Once the file system answers, the check ends by itself: the
// old content is back, the journal gone, and the file may be saved again.
TEST_F(SaveJournalTest, ASaveWaitsABoundedTimeForTheCheckOfAnEarlierCutOffSave) {
    kvxtest::LoopFileSystem share(dir.file(QStringLiteral("share")),
                                  dir.file(QStringLiteral("share.img")), QStringLiteral("ext3"),
                                  8192);
    if (!share.ok())
        GTEST_SKIP() << share.why();
    const QString target = dir.file(QStringLiteral("share")) + QStringLiteral("/x.csv");
    kvxtest::Overwrite(target, kOld);
    ASSERT_TRUE(CutOffBeforeWriting(target, kNext));
    kvxtest::Overwrite(target, kTorn);
    const QStringList journal = KeptJournals();
    ASSERT_EQ(journal.size(), 1);
    ASSERT_TRUE(share.Freeze()) << share.why();

    std::future<QString> save = std::async(
        std::launch::async, [&] { return kvx::WriteFileAtomically(target, Pattern('m', 3000)); });
    const bool returned = save.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    if (!returned)
        share.Thaw();
    ASSERT_TRUE(returned) << "the save waited for the file system";
    const QString reason = save.get();
    EXPECT_TRUE(reason.contains(QStringLiteral("не удалось вовремя проверить")))
        << reason.toStdString();
    EXPECT_TRUE(reason.contains(journal[0])) << reason.toStdString();
    EXPECT_EQ(kvx::WriteFileAtomically(target, Pattern('m', 3000)), reason);
    EXPECT_EQ(KeptJournals(), journal);
    EXPECT_TRUE(SameBytes(ReadAll(target), kTorn));

    share.Thaw();
    QElapsedTimer waited;
    waited.start();
    while (!KeptJournals().isEmpty() && waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(KeptJournals(), QStringList());
    EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
    // The check has ended once a save is no longer refused for it.
    QString again;
    while ((again = kvx::WriteFileAtomically(target, kNext))
               .contains(QStringLiteral("не удалось вовремя проверить")) &&
           waited.elapsed() < 60000)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(again, QString());
    EXPECT_TRUE(SameBytes(ReadAll(target), kNext));
}

// The previous version kept its journals in the cache folder, in a format of its own: a save it
// left cut off has its old content put back all the same (its device and inode numbers, here
// not the file's, count for nothing). Its save of a longer content grew the file by writing it,
// so that the bytes past the old end in a file cut short may be new ones.
TEST_F(SaveJournalTest, AJournalOfThePreviousVersionIsStillUsed) {
    const QByteArray longer = Pattern('n', 20000);
    const struct {
        const char* name;
        QByteArray next;
        QByteArray left;
    } cases[] = {
        {"a shorter save torn at a block", kNext, kTorn},
        {"a longer save cut off past the old end", longer, longer.left(15000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UseFolders(QLatin1String(c.name));
        const QString target = dir.write(QLatin1String(c.name) + QStringLiteral("/x.csv"), c.left);
        const QByteArray path = QFile::encodeName(QFileInfo(target).absoluteFilePath());
        QByteArray digests;
        for (qsizetype at = 0; at < c.next.size(); at += 4096)
            digests += QCryptographicHash::hash(c.next.mid(at, 4096), QCryptographicHash::Sha1);
        QByteArray journal;
        {
            QDataStream out(&journal, QIODevice::WriteOnly);
            out.setVersion(QDataStream::Qt_6_4);
            out << QByteArray("KVX7 save journal 1") << path << quint64(1) << quint64(2) << kOld
                << qint64(c.next.size()) << digests;
        }
        journal += QCryptographicHash::hash(journal, QCryptographicHash::Sha1);
        const QString folder = kvx::CacheFolderPath();
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString journalPath =
            folder +
            QString::fromLatin1(QCryptographicHash::hash(path, QCryptographicHash::Sha1).toHex()) +
            QStringLiteral(".kvx7-journal");
        ASSERT_TRUE(PlaceJournal(journalPath, journal));
        const WarningLog warnings;
        EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
        EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
        EXPECT_FALSE(QFile::exists(journalPath));
    }
}

// A save of the build just before this one wrote a journal of the same magic with one digest at
// the old end (of the new bytes up to it), not two. A save it left cut off has its old content put
// back all the same: its journal is whole, and the only copy of that content.
TEST_F(SaveJournalTest, AJournalWithOneDigestAtTheOldEndIsStillUsed) {
    const QString target = dir.write(QStringLiteral("files/x.csv"), kTorn);
    const QByteArray path = QFile::encodeName(QFileInfo(target).absoluteFilePath());
    const auto little = [](quint64 value, int size) {
        QByteArray bytes;
        for (int at = 0; at < size; ++at)
            bytes += char((value >> (8 * at)) & 0xff);
        return bytes;
    };
    QByteArray journal = QByteArray("KVX7 save journal 3\n") + little(quint64(path.size()), 4) +
                         path + little(quint64(kOld.size()), 8) + little(quint64(kNext.size()), 8) +
                         kOld;
    for (qsizetype at = 0; at < kNext.size(); at += 512)
        journal += QCryptographicHash::hash(kNext.mid(at, 512), QCryptographicHash::Sha1);
    const qsizetype oldEndSector = std::min<qsizetype>(kOld.size() / 512 * 512, kNext.size());
    journal += QCryptographicHash::hash(
        kNext.mid(oldEndSector, std::min(kOld.size(), kNext.size()) - oldEndSector),
        QCryptographicHash::Sha1);
    journal += QCryptographicHash::hash(journal, QCryptographicHash::Sha1);
    const QString journalPath = StateJournalOf(target);
    ASSERT_TRUE(PlaceJournal(journalPath, journal));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {{Outcome::PutBack, target}}));
    EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
    EXPECT_EQ(KeptJournals(), QStringList());
}

// A journal of a format a later version writes (the tool was downgraded) may be the only copy of
// a torn file's old content: the start and a save of the file in place leave it, and the file, as
// they are, and say that it cannot be read.
TEST_F(SaveJournalTest, AJournalOfALaterVersionIsKept) {
    const QString target = dir.write(QStringLiteral("files/x.csv"), kTorn);
    QByteArray journal = QByteArray("KVX7 save journal 9\n") + kOld;
    journal += QCryptographicHash::hash(journal, QCryptographicHash::Sha1);
    const QString journalPath = StateJournalOf(target);
    ASSERT_TRUE(PlaceJournal(journalPath, journal));
    const WarningLog warnings;
    EXPECT_TRUE(Told(Start(), {}));
    EXPECT_EQ(LinesNaming(journalPath), 1) << WarningLog::Lines().join(u'\n').toStdString();
    // A save in place, which the journal's name would take.
    const kvxtest::FolderWithoutNewFiles locked(QFileInfo(target).path());
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    const QString reason = kvx::WriteFileAtomically(target, kNext);
    EXPECT_TRUE(reason.contains(journalPath)) << reason.toStdString();
    EXPECT_TRUE(SameBytes(ReadAll(target), kTorn));
    EXPECT_EQ(KeptJournals(), QStringList(journalPath));
}

// A save that another program holds (stopped, or stuck on a share that does not answer) keeps
// its journal locked: a save of the same file waits a bounded time and is then refused with the
// reason, the file as it was; a start leaves the journal as it is and says that it waits.
TEST_F(SaveJournalTest, AnotherProgramsSaveHoldsOthersBackABoundedTime) {
    const QString folder = dir.file(QStringLiteral("files"));
    const QString target = dir.write(QStringLiteral("files/x.csv"), kOld);
    const kvxtest::SavingChild child([&] {
        const int fd = ::open(QFile::encodeName(target).constData(), O_RDWR | O_CLOEXEC);
        QString reason;
        const std::optional<kvx::SaveJournal> journal =
            kvx::SaveJournal::Begin(target, fd, kNext, reason);
        for (;;)
            ::pause();
    });
    ASSERT_TRUE(child.started());
    QElapsedTimer waited;
    waited.start();
    while (KeptJournals().isEmpty() && waited.elapsed() < 30000)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(KeptJournals().size(), 1);
    {
        const kvxtest::FolderWithoutNewFiles locked(folder);
        if (!locked.ok())
            GTEST_SKIP() << locked.why();
        const QString reason = kvx::WriteFileAtomically(target, Pattern('m', 3000));
        EXPECT_TRUE(reason.contains(QStringLiteral("сейчас сохраняет другая программа")))
            << reason.toStdString();
        EXPECT_TRUE(reason.contains(target)) << reason.toStdString();
        EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
    }
    const kvx::StartRecovery recovery = Start();
    EXPECT_TRUE(Told(recovery, {{Outcome::Waiting, target}}));
    if (!recovery.saves.empty()) {
        EXPECT_EQ(recovery.saves[0].error, EWOULDBLOCK);
        EXPECT_EQ(QStringList(recovery.saves[0].journal), KeptJournals());
    }
    EXPECT_EQ(KeptJournals().size(), 1);
    EXPECT_TRUE(SameBytes(ReadAll(target), kOld));
}

// A recovery that does not end within its bound (a file on a share that does not answer) does
// not hold the start: the start goes on and says so, the work is told to stop, and when it ends
// later it touches only what it holds itself.
TEST(StartRecovery, AStartGoesOnWhenItsRecoveryDoesNotEnd) {
    struct Gate {
        std::mutex lock;
        std::condition_variable changed;
        bool open = false;
        bool ended = false;
        bool sawAbandoned = false;
    };
    const auto gate = std::make_shared<Gate>();
    std::optional<kvx::StartRecovery> recovery;
    {
        recovery = kvx::RunRecoveryWithin(
            [gate](const kvx::CutOffSaveSink& tell, const kvx::Abandon& abandoned) {
                std::unique_lock lock(gate->lock);
                gate->changed.wait(lock, [&] { return gate->open; });
                gate->sawAbandoned = abandoned;
                // Told after the start went on: nobody hears it, and nothing breaks.
                tell(CutOffSave{Outcome::PutBack, QStringLiteral("/late"), {}, 0});
                gate->ended = true;
                gate->changed.notify_all();
            },
            std::chrono::milliseconds(50));
    }
    EXPECT_FALSE(recovery->finished);
    EXPECT_TRUE(recovery->saves.empty());
    EXPECT_TRUE(kvx::StartRecoveryWarns(*recovery));
    EXPECT_FALSE(kvx::StartRecoveryText(*recovery).isEmpty());

    std::unique_lock lock(gate->lock);
    gate->open = true;
    gate->changed.notify_all();
    EXPECT_TRUE(gate->changed.wait_for(lock, std::chrono::minutes(1), [&] { return gate->ended; }));
    EXPECT_TRUE(gate->sawAbandoned);
}

// The window says of a cut-off save whose old content could not be put back what failed: the
// writing of the file (the put-back), or its reading (the check before it).
TEST(StartRecovery, ASaveNotPutBackIsWordedByWhatFailed) {
    for (const auto& [access, words] :
         {std::pair{kvx::FileAccess::Write, "Не удалось записать файл"},
          std::pair{kvx::FileAccess::Read, "Не удалось прочитать файл"}}) {
        kvx::StartRecovery recovery;
        recovery.saves = {CutOffSave{Outcome::Waiting, QStringLiteral("/share/x.csv"),
                                     QStringLiteral("/state/x.kvx7-journal"), EIO, access}};
        const QString text = kvx::StartRecoveryText(recovery);
        EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("/state/x.kvx7-journal"))) << text.toStdString();
    }
}

// The peak of the process's resident memory, and its present size, in KiB.
std::pair<qint64, qint64> PeakAndResident() {
    QFile status(QStringLiteral("/proc/self/status"));
    qint64 peak = -1;
    qint64 resident = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() >= 2 && fields[0] == "VmHWM:")
                peak = fields[1].toLongLong();
            if (fields.size() >= 2 && fields[0] == "VmRSS:")
                resident = fields[1].toLongLong();
        }
    }
    return {peak, resident};
}

// An in-place save of a 100 MB file takes a few MB beyond the content it writes: the journal is
// written, checked and put back in pieces. Measured in a child process whose peak is reset just
// before the save.
TEST(InPlaceSaveMemory, A100MegabyteSaveTakesAFewMegabytesBeyondItsContent) {
    constexpr qsizetype kSize = 100 * 1024 * 1024;
    QTemporaryDir memory(QStringLiteral("/dev/shm/kvx-XXXXXX"));
    const kvxtest::TempDir disk;
    const QString root = memory.isValid() ? memory.path() : disk.path();
    const kvxtest::ScopedEnv state("XDG_STATE_HOME",
                                   QFile::encodeName(root + QStringLiteral("/state")));
    const QString folder = root + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/export.csv");
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(Pattern('o', kSize)), kSize);
    }
    const kvxtest::FolderWithoutNewFiles locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    const std::optional<QString> said = kvxtest::RunInChild([&] {
        const QByteArray next = Pattern('n', kSize);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
            return QStringLiteral("the peak cannot be reset");
        clear.close();
        const qint64 before = PeakAndResident().second;
        const QString reason = kvx::WriteFileAtomically(target, next);
        if (!reason.isEmpty())
            return reason;
        return QStringLiteral("%1 %2").arg(before).arg(PeakAndResident().first);
    });
    ASSERT_TRUE(said.has_value());
    const QStringList figures = said->split(u' ');
    ASSERT_EQ(figures.size(), 2) << said->toStdString();
    const qint64 before = figures[0].toLongLong();
    const qint64 peak = figures[1].toLongLong();
    std::cout << "in-place save of 100 MiB: resident before " << before / 1024 << " MiB, peak "
              << peak / 1024 << " MiB, " << (peak - before) / 1024 << " MiB beyond\n";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    std::cout << "not judged: a sanitizer's shadow memory and quarantine count as the process's\n";
#else
    EXPECT_LT(peak - before, 16 * 1024);
#endif
    EXPECT_TRUE(ReadAll(target) == Pattern('n', kSize));
    EXPECT_TRUE(KeptJournals().isEmpty());
}

}  // namespace
