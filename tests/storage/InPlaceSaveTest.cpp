// A file rewritten in place, in a folder that takes no new file: a rewrite that fails part-way
// leaves the old bytes whole and says why, and one killed at any moment is found whole by the
// next start or save (what a start does with each journal it finds: SaveJournalTest.cpp).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <random>
#include <thread>
#include <vector>

#include "JournalTestSupport.h"
#include "storage/AtomicFile.h"
#include "storage/FileErrorText.h"
#include "storage/Folders.h"
#include "storage/JournalFormat.h"
#include "support/FileSizeLimit.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/Forked.h"
#include "support/LoopFileSystem.h"
#include "support/ScopedEnv.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace {

using kvxtest::KeptJournals;
using kvxtest::Pattern;
using kvxtest::ReadAll;
using kvxtest::SameBytes;

// Whether a journal in the state folder holds a whole journal: its save set the old content
// aside and is about to rewrite the file, or rewriting it.
bool WholeJournalKept() {
    for (const QString& path : KeptJournals()) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        int error = 0;
        const bool whole = kvx::ReadJournalLayout(fd, nullptr, error).has_value();
        ::close(fd);
        if (whole)
            return true;
    }
    return false;
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

// Writes a file of head, a hole of hole bytes, and tail; the hole takes no room on the disk
// until it is written.
void WriteSparse(const QString& path, const QByteArray& head, qsizetype hole,
                 const QByteArray& tail) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(head), head.size());
    ASSERT_TRUE(file.seek(head.size() + hole));
    ASSERT_EQ(file.write(tail), tail.size());
}

QByteArray Sparse(const QByteArray& head, qsizetype hole, const QByteArray& tail) {
    return head + QByteArray(hole, '\0') + tail;
}

// The size limit stops every write past it, and the disk holds no more than it does: in either,
// the file keeps its old bytes whole and the reason names what stopped the save.
TEST(InPlaceSaveFailure, AFileSizeLimitLeavesTheOldBytesWholeAndSaysWhy) {
    const kvxtest::TempDir dir;
    const struct {
        const char* name;
        qsizetype oldSize;
        qsizetype newSize;
        rlim_t limit;
    } cases[] = {
        {"shorter", 300, 200, 100},
        {"same size", 300, 300, 100},
        {"longer", 300, 400, 100},
        {"longer past the limit", 300, 20000, 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray old = Pattern('o', c.oldSize);
        const QString target =
            dir.write(QLatin1String(c.name) + QStringLiteral("/export.csv"), old);
        const ino_t inode = InodeOf(target);
        const kvxtest::FolderWithoutNewFiles locked(QFileInfo(target).path());
        if (!locked.ok())
            GTEST_SKIP() << locked.why();
        const std::optional<QString> reason = kvxtest::RunInChild([&] {
            const kvxtest::FileSizeLimit limit(c.limit);
            return kvx::WriteFileAtomically(target, Pattern('n', c.newSize));
        });
        ASSERT_TRUE(reason.has_value());
        EXPECT_TRUE(reason->contains(kvx::FileErrorReason(EFBIG))) << reason->toStdString();
        EXPECT_TRUE(SameBytes(ReadAll(target), old));
        EXPECT_EQ(InodeOf(target), inode);
        EXPECT_EQ(Entries(QFileInfo(target).path()), QStringList({"export.csv"}));
        EXPECT_TRUE(KeptJournals().isEmpty());
    }
}

// A full disk: a longer content finds no room; an overwrite of a sparse file's hole needs room
// the old content never took, and fails part-way, as a rewrite on a copy-on-write file system
// does; and where the old content cannot be set aside the file is not touched at all.
TEST(InPlaceSaveFailure, AFullDiskLeavesTheOldBytesWholeAndSaysWhy) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const kvxtest::TempDir dir;
    const QByteArray head = Pattern('h', 4096);
    const QByteArray tail = Pattern('t', 4096);
    const struct {
        const char* name;
        bool sparse;
        qsizetype newSize;
        bool stateOnTheFullDisk;
    } cases[] = {
        {"longer", false, 64 * 1024, false},
        {"same size over a hole", true, 68 * 1024, false},
        {"shorter over a hole", true, 36 * 1024, false},
        {"state folder on the full disk", false, 8 * 1024, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const kvxtest::SmallFileSystem disk(dir.file(QLatin1String(c.name)), 256);
        if (!disk.ok())
            GTEST_SKIP() << disk.why();
        const QString folder = dir.file(QLatin1String(c.name) + QStringLiteral("/locked"));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/export.csv");
        const QByteArray old = c.sparse ? Sparse(head, 60 * 1024, tail) : head + tail;
        if (c.sparse)
            WriteSparse(target, head, 60 * 1024, tail);
        else
            dir.write(QLatin1String(c.name) + QStringLiteral("/locked/export.csv"), old);
        std::optional<kvxtest::ScopedEnv> state;
        if (c.stateOnTheFullDisk)
            state.emplace("XDG_STATE_HOME", QFile::encodeName(dir.file(QLatin1String(c.name) +
                                                                       QStringLiteral("/state"))));
        disk.Fill(QStringLiteral("filler"));
        const kvxtest::FolderWithoutNewFiles locked(folder);
        if (!locked.ok())
            GTEST_SKIP() << locked.why();

        const QString reason = kvx::WriteFileAtomically(target, Pattern('n', c.newSize));
        EXPECT_TRUE(reason.contains(kvx::FileErrorReason(ENOSPC))) << reason.toStdString();
        EXPECT_TRUE(SameBytes(ReadAll(target), old));
        EXPECT_EQ(Entries(folder), QStringList({"export.csv"}));
        EXPECT_TRUE(KeptJournals().isEmpty());
    }
}

// Where the old content cannot be set aside (no state folder can be made), the file is not
// rewritten in place, and the reason says so.
TEST(InPlaceSaveFailure, WithoutAStateFolderTheFileIsNotTouched) {
    const kvxtest::TempDir dir;
    const QString blocker = dir.write(QStringLiteral("state"), "a file where the folder goes");
    const kvxtest::ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(blocker));
    const QString target = dir.write(QStringLiteral("locked/Settings.ini"), "old");
    const kvxtest::FolderWithoutNewFiles locked(QFileInfo(target).path());
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    const QString reason = kvx::WriteFileAtomically(target, "new");
    EXPECT_TRUE(reason.contains(kvx::FileErrorReason(ENOTDIR))) << reason.toStdString();
    EXPECT_TRUE(reason.contains(blocker)) << reason.toStdString();
    EXPECT_EQ(ReadAll(target), QByteArray("old"));
}

// Saves rewrite a file in place over and over in a child process that is killed at a random
// moment; the next start or the next save (here one whose writer fails, so that only what it
// does first shows) finds the file holding one whole content, every time.
struct KillWay {
    const char* name;
    bool throughWriter;  // content made by a writer in a file of its own, as the XLSX export does
    bool fullDisk;       // every rewrite fails part-way and puts the old bytes back
    // An ext3 file system, whose files take room block by block: a longer content grows the file
    // as room is taken, and a kill leaves it at any size in between.
    bool roomBlockByBlock = false;
};

void PrintTo(const KillWay& way, std::ostream* out) {
    *out << way.name;
}

class InPlaceSaveKilled : public ::testing::TestWithParam<KillWay> {};

TEST_P(InPlaceSaveKilled, TheNextStartOrSaveFindsOneWholeContent) {
    const KillWay way = GetParam();
    if ((way.fullDisk || way.roomBlockByBlock) && ::geteuid() != 0)
        GTEST_SKIP() << "mounting a file system needs root";
    // In memory, where syncing costs nothing, the rewrite itself takes much of each save and so
    // many kills fall inside it; a disk's folder serves where there is no such file system.
    const kvxtest::TempDir disk;
    QTemporaryDir memory(QStringLiteral("/dev/shm/kvx-XXXXXX"));
    const QString root = memory.isValid() ? memory.path() : disk.path();
    const kvxtest::ScopedEnv state("XDG_STATE_HOME",
                                   QFile::encodeName(root + QStringLiteral("/state")));
    // Where a writer's content is made: its leftovers go with the test's folder.
    const QString made = root + QStringLiteral("/tmp");
    ASSERT_TRUE(QDir().mkpath(made));
    const kvxtest::ScopedEnv temp("TMPDIR", QFile::encodeName(made));
    const QString mount = root + QStringLiteral("/disk");
    std::optional<kvxtest::SmallFileSystem> full;
    if (way.fullDisk) {
        full.emplace(mount, 1024);
        if (!full->ok())
            GTEST_SKIP() << full->why();
    }
    std::optional<kvxtest::LoopFileSystem> ext3;
    if (way.roomBlockByBlock) {
        ext3.emplace(mount, root + QStringLiteral("/ext3.img"), QStringLiteral("ext3"), 16384);
        if (!ext3->ok())
            GTEST_SKIP() << ext3->why();
    }
    const QString folder = mount + QStringLiteral("/locked");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString target = folder + QStringLiteral("/export.csv");
    // The contents the file may hold whole; the saves go round the rest.
    std::vector<QByteArray> whole;
    std::vector<QByteArray> saves;
    if (way.fullDisk) {
        WriteSparse(target, Pattern('h', 4096), 512 * 1024, Pattern('t', 4096));
        whole = {ReadAll(target)};
        saves = {Pattern('n', whole[0].size()), Pattern('m', 300 * 1024)};
        full->Fill(QStringLiteral("filler"));
    } else {
        whole = way.roomBlockByBlock
                    ? std::vector<QByteArray>{Pattern('a', 48 * 1024), Pattern('b', 1536 * 1024)}
                    : std::vector<QByteArray>{Pattern('a', 384 * 1024), Pattern('b', 256 * 1024)};
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(whole[0]), whole[0].size());
        saves = {whole[1], whole[0]};
    }
    const kvxtest::FolderWithoutNewFiles locked(folder);
    if (!locked.ok())
        GTEST_SKIP() << locked.why();
    const auto save = [&](const QByteArray& bytes) {
        if (!way.throughWriter)
            return kvx::WriteFileAtomically(target, bytes);
        return kvx::WriteFileThrough(target, [&](const QString& file) {
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size()
                       ? QString()
                       : out.errorString();
        });
    };

    // Half the rounds kill at any moment of the first few saves of a child; the other half aim
    // at the rewrite itself, a moment after the old content was set aside.
    QElapsedTimer timer;
    timer.start();
    for (const QByteArray& bytes : saves)
        save(bytes);
    save(whole[0]);
    const auto oneSave = std::chrono::nanoseconds(timer.nsecsElapsed()) / (saves.size() + 1);
    std::mt19937 random(20250307);
    std::uniform_int_distribution<long> anyMoment(
        0, long(std::chrono::duration_cast<std::chrono::microseconds>(3 * oneSave).count()));
    std::uniform_int_distribution<long> inTheRewrite(0, 200);

    // A loaded machine may stretch the moments aimed at: rounds go on past the 200 until some
    // kill has left the file torn, so that the rounds try what they are meant to.
    constexpr int kRounds = 200;
    constexpr int kMostRounds = 1000;
    int tornFound = 0;
    for (int round = 0; round < kRounds || (tornFound == 0 && round < kMostRounds); ++round) {
        SCOPED_TRACE(round);
        const bool aimed = round % 4 >= 2;
        const bool atStart = round % 2 == 0;
        {
            const kvxtest::SavingChild child([&] {
                for (size_t i = 0;; ++i)
                    save(saves[i % saves.size()]);
            });
            ASSERT_TRUE(child.started());
            if (aimed) {
                QElapsedTimer waited;
                waited.start();
                while (!WholeJournalKept() && waited.elapsed() < 100) {
                }
            }
            std::this_thread::sleep_for(
                std::chrono::microseconds(aimed ? inTheRewrite(random) : anyMoment(random)));
        }  // killed
        const QByteArray left = ReadAll(target);
        tornFound += std::find(whole.cbegin(), whole.cend(), left) == whole.cend() ? 1 : 0;

        if (atStart)
            kvx::CleanUpCutOffSaves({folder});
        else
            EXPECT_FALSE(kvx::WriteFileThrough(target, [](const QString&) {
                             return QStringLiteral("the writer failed");
                         }).isEmpty());
        const QByteArray now = ReadAll(target);
        const bool isWhole = std::find(whole.cbegin(), whole.cend(), now) != whole.cend();
        EXPECT_TRUE(isWhole) << (atStart ? "at the next start" : "at the next save") << ": "
                             << now.size()
                             << " bytes, torn after the kill: " << (left == now ? "yes" : "no");
        EXPECT_TRUE(KeptJournals().isEmpty());
        if (!isWhole)
            break;
    }
    EXPECT_GT(tornFound, 0);
}

INSTANTIATE_TEST_SUITE_P(Ways, InPlaceSaveKilled,
                         ::testing::Values(KillWay{"bytes", false, false},
                                           KillWay{"writer", true, false},
                                           KillWay{"fullDisk", false, true},
                                           KillWay{"roomBlockByBlock", false, false, true}),
                         [](const auto& way) { return std::string(way.param.name); });

}  // namespace
