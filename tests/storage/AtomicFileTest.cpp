// The writer every save goes through: the way it chooses, its temporary files and their
// cleaning, and the in-place rewrite in a folder that takes no new file.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "JournalTestSupport.h"
#include "storage/AtomicFile.h"
#include "storage/SaveTarget.h"
#include "support/FolderWithoutNewFiles.h"
#include "support/Forked.h"
#include "support/ScopedEnv.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"

namespace {

using kvx::WriteWay;

QByteArray ReadAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList Entries(const QString& folder) {
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// Sets the modification time of the entry itself, a link's own included.
void SetAge(const QString& path, int seconds) {
    const timespec then{::time(nullptr) - seconds, 0};
    const timespec times[2] = {then, then};
    ASSERT_EQ(
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

TEST(AtomicFileRules, TheWayFollowsWhatTheFolderAndTheTargetAllow) {
    const struct {
        int error;
        bool targetIsFile;
        WriteWay way;
    } cases[] = {
        {0, false, WriteWay::Replace},     {0, true, WriteWay::Replace},
        {EACCES, true, WriteWay::InPlace}, {EPERM, true, WriteWay::InPlace},
        {EACCES, false, WriteWay::Fail},   {EPERM, false, WriteWay::Fail},
        {ENOSPC, true, WriteWay::Fail},    {EROFS, true, WriteWay::Fail},
        {ENOENT, false, WriteWay::Fail},   {ENAMETOOLONG, true, WriteWay::Fail},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.error << " " << c.targetIsFile);
        EXPECT_EQ(kvx::ChooseWriteWay(c.error, c.targetIsFile), c.way);
    }
}

TEST(AtomicFileRules, TemporaryNamesBelongToOneTarget) {
    const QString target = QStringLiteral("Settings.ini");
    const struct {
        const char* entry;
        bool ours;
    } cases[] = {
        {".Settings.ini.kvx7-aZ09xy", true},
        {".Settings.ini.kvx7-aZ09x", false},    // too short
        {".Settings.ini.kvx7-aZ09xyz", false},  // too long
        {".Settings.ini.kvx7-aZ0-xy", false},   // not a character the writer picks
        {".settings.ini.kvx7-aZ09xy", false},   // another file on this file system
        {".Settings.ini.bak.kvx7-aZ09xy", false},
        {"Settings.ini.kvx7-aZ09xy", false},
        {".Settings.ini.aZ09xy", false},  // how other programs name theirs
        {"Settings.ini", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvx::IsTemporaryOf(QString::fromUtf8(c.entry), target), c.ours) << c.entry;

    // A name near the file system's limit is cut, and still told apart from its neighbours.
    const QString longA = QString(120, QChar(0x0416)) + QStringLiteral("A.csv");  // 245 bytes
    const QString longB = QString(120, QChar(0x0416)) + QStringLiteral("B.csv");
    const QString prefixA = kvx::TemporaryPrefix(longA);
    EXPECT_LE(prefixA.toUtf8().size() + 6, 255);
    EXPECT_NE(prefixA, kvx::TemporaryPrefix(longB));
    EXPECT_TRUE(kvx::IsTemporaryOf(prefixA + QStringLiteral("abc123"), longA));
    EXPECT_FALSE(kvx::IsTemporaryOf(prefixA + QStringLiteral("abc123"), longB));
    // A four-byte character at the cut is never split.
    const QString emoji = QString::fromUtf8("\xF0\x9F\x9A\x97").repeated(70);
    EXPECT_TRUE(kvx::TemporaryPrefix(emoji).toUtf8().isValidUtf8());
}

// A save into a folder where killed saves left their files: the leftovers of its own target go,
// however fresh, unless a running save holds them.
TEST(AtomicFileCleaning, ASaveRemovesOnlyLeftoversOfItsTarget) {
    const kvxtest::TempDir dir;
    const QString target = dir.write(QStringLiteral("report.csv"), "old");
    const QString prefix = kvx::TemporaryPrefix(QStringLiteral("report.csv"));
    const struct {
        QString name;
        int age;
        bool locked;
        bool stays;
    } files[] = {
        {prefix + QStringLiteral("Stale1"), 3600, false, false},
        {prefix + QStringLiteral("Stale2"), kvx::kStaleTemporarySeconds + 5, false, false},
        {prefix + QStringLiteral("Fresh1"), 0, false, false},   // killed a moment ago
        {prefix + QStringLiteral("Locked"), 3600, true, true},  // a long save of another instance
        {kvx::TemporaryPrefix(QStringLiteral("other.csv")) + QStringLiteral("Stale3"), 3600, false,
         true},
        {QStringLiteral(".report.csv.aZ09xy"), 3600, false, true},
        {QStringLiteral("report.csv.kvx7-Stale4"), 3600, false, true},
    };
    std::vector<int> locks;
    for (const auto& f : files) {
        const QString path = dir.write(f.name, "debris");
        SetAge(path, f.age);
        if (f.locked) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
            ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
            locks.push_back(fd);
        }
    }

    // Another instance's save that has just begun holds its file from the start.
    QString running;
    std::optional<kvx::Fd> runningFd(kvx::CreateTemporaryBeside(target, running));
    ASSERT_TRUE(*runningFd);

    ASSERT_EQ(kvx::WriteFileAtomically(target, "new"), QString());
    EXPECT_EQ(ReadAll(target), QByteArray("new"));
    for (const auto& f : files)
        EXPECT_EQ(QFile::exists(dir.file(f.name)), f.stays) << f.name.toStdString();
    EXPECT_TRUE(QFile::exists(running));
    for (const int fd : locks)
        ::close(fd);
    runningFd.reset();

    // Released, the files of the instances that held them are leftovers like any other.
    EXPECT_EQ(kvx::RemoveStaleTemporaries(dir.path(), QStringLiteral("report.csv")), 2);
    EXPECT_FALSE(QFile::exists(dir.file(prefix + QStringLiteral("Locked"))));
    EXPECT_FALSE(QFile::exists(running));
}

// Killed saves on a small disk left their files until the disk is full: the next save of that
// target makes room by removing them, at once, and succeeds; what another instance's running
// save holds, and the leftovers of other targets, stay.
TEST(AtomicFileCleaning, LeftoversThatFillTheDiskMakeWayForTheNextSave) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const kvxtest::TempDir dir;
    const kvxtest::SmallFileSystem disk(dir.file(QStringLiteral("disk")), 256);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const QString target = dir.write(QStringLiteral("disk/report.csv"), QByteArray(8192, 'o'));
    QString running;
    const kvx::Fd runningFd = kvx::CreateTemporaryBeside(target, running);
    ASSERT_TRUE(runningFd);
    ASSERT_EQ(::write(runningFd.get(), QByteArray(8192, 'r').constData(), 8192), 8192);
    const QString other =
        dir.write(QStringLiteral("disk/") + kvx::TemporaryPrefix(QStringLiteral("other.csv")) +
                      QStringLiteral("Left00"),
                  QByteArray(8192, 'x'));
    const QString prefix = kvx::TemporaryPrefix(QStringLiteral("report.csv"));
    // One leftover after another, as saves killed one by one, until the disk takes no more.
    int leftovers = 0;
    for (bool full = false; !full && leftovers < 100; ++leftovers) {
        QFile leftover(dir.file(QStringLiteral("disk/") + prefix +
                                QStringLiteral("Left%1").arg(leftovers, 2, 10, QLatin1Char('0'))));
        ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
        full = leftover.write(QByteArray(8192, 'l')) != 8192 || !leftover.flush();
    }
    ASSERT_GT(leftovers, 10);

    const QByteArray fresh(16384, 'n');
    EXPECT_EQ(kvx::WriteFileAtomically(target, fresh), QString());
    EXPECT_EQ(ReadAll(target), fresh);
    EXPECT_EQ(Entries(dir.file(QStringLiteral("disk"))),
              QStringList({QFileInfo(other).fileName(), QFileInfo(running).fileName(),
                           QStringLiteral("report.csv")}));
}

TEST(AtomicFileCleaning, ADirectoryOrALinkOfThatNameIsNotTouched) {
    const kvxtest::TempDir dir;
    const QString prefix = kvx::TemporaryPrefix(QStringLiteral("x.txt"));
    const QString outside = dir.write(QStringLiteral("outside/kept"), "kept");
    ASSERT_TRUE(QDir(dir.path()).mkdir(prefix + QStringLiteral("Folder")));
    ASSERT_TRUE(QFile::link(outside, dir.file(prefix + QStringLiteral("Linked"))));
    for (const char* name : {"Folder", "Linked"})
        SetAge(dir.file(prefix + QLatin1String(name)), 3600);
    SetAge(outside, 3600);
    EXPECT_EQ(kvx::RemoveStaleTemporaries(dir.path(), QStringLiteral("x.txt")), 0);
    EXPECT_EQ(ReadAll(outside), QByteArray("kept"));
    EXPECT_EQ(Entries(dir.path()).size(), 3);
}

ino_t InodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// A file the user may write, in a folder that takes no new file: the file is rewritten in place,
// for bytes at hand and for content that a writer makes in a file of its own. A file that is
// not there cannot be made, and says why.
TEST(AtomicFileInPlace, AWritableFileInAFolderWithoutNewFilesIsRewritten) {
    const kvxtest::TempDir dir;
    const QString target = dir.write(QStringLiteral("folder/export.csv"), "old contents, longer");
    const ino_t inode = InodeOf(target);
    const kvxtest::FolderWithoutNewFiles locked(dir.file(QStringLiteral("folder")));
    if (!locked.ok())
        GTEST_SKIP() << locked.why();

    EXPECT_EQ(kvx::WriteFileAtomically(target, "new"), QString());
    EXPECT_EQ(ReadAll(target), QByteArray("new"));
    const auto produce = [](const QString& file) {
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("made by a writer") == 16
                   ? QString()
                   : out.errorString();
    };
    EXPECT_EQ(kvx::WriteFileThrough(target, produce), QString());
    EXPECT_EQ(ReadAll(target), QByteArray("made by a writer"));
    EXPECT_EQ(InodeOf(target), inode);
    EXPECT_EQ(Entries(dir.file(QStringLiteral("folder"))), QStringList({"export.csv"}));

    // A writer that fails leaves the old content.
    EXPECT_EQ(kvx::WriteFileThrough(target, [](const QString&) { return QStringLiteral("no"); }),
              QStringLiteral("no"));
    EXPECT_EQ(ReadAll(target), QByteArray("made by a writer"));

    const QString missing = dir.file(QStringLiteral("folder/new.csv"));
    EXPECT_FALSE(kvx::WriteFileAtomically(missing, "new").isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
}

// The rewrite in place opens only the regular file it judged: a named pipe (or a device) put at
// its name while the content was being made is neither opened for the rewrite nor given a
// journal, and the save says why.
TEST(AtomicFileInPlace, WhatTookTheFilesPlaceMeanwhileIsNotWritten) {
    const kvxtest::TempDir dir;
    const kvxtest::ScopedEnv state("XDG_STATE_HOME",
                                   QFile::encodeName(dir.file(QStringLiteral("state"))));
    const QString folder = dir.file(QStringLiteral("folder"));
    const QString target = dir.write(QStringLiteral("folder/export.csv"), "old");
    std::optional<kvxtest::FolderWithoutNewFiles> locked;
    locked.emplace(folder);
    if (!locked->ok())
        GTEST_SKIP() << locked->why();
    const QString reason = kvx::WriteFileThrough(target, [&](const QString& file) {
        locked.reset();
        if (!QFile::remove(target) || ::mkfifo(QFile::encodeName(target).constData(), 0600) != 0)
            return QStringLiteral("the pipe cannot be put in place");
        locked.emplace(folder);
        QFile out(file);
        return out.open(QIODevice::WriteOnly) && out.write("new") == 3 ? QString()
                                                                       : out.errorString();
    });
    locked.reset();
    EXPECT_TRUE(reason.contains(QStringLiteral("Это не обычный файл"))) << reason.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(kvxtest::KeptJournals(), QStringList());
}

// Through a link the linked file is written and the link stays.
TEST(AtomicFileReplace, ALinkKeepsPointingAtTheRewrittenFile) {
    const kvxtest::TempDir dir;
    const QString real = dir.write(QStringLiteral("real/Settings.ini"), "old");
    const QString link = dir.file(QStringLiteral("Settings.ini"));
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_EQ(kvx::WriteFileAtomically(link, "new"), QString());
    EXPECT_EQ(QFileInfo(link).symLinkTarget(), real);
    EXPECT_EQ(ReadAll(real), QByteArray("new"));
    EXPECT_EQ(Entries(dir.file(QStringLiteral("real"))), QStringList({"Settings.ini"}));
}

mode_t ModeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// The new content is never open to more users than the file will be: the temporary file is
// private from its creation, and takes the target's mode (a new file the umask's) only before
// it replaces the target; content made for a rewrite in place is kept as private.
TEST(AtomicFileModes, TheNewContentIsNeverOpenToMoreThanTheFileWillBe) {
    const kvxtest::TempDir dir;
    const struct {
        const char* name;
        mode_t oldMode;  // 0: no file yet
        mode_t umask;
        bool inPlace;
        mode_t mode;
    } cases[] = {
        {"private", 0600, 022, false, 0600},
        {"open to the group", 0640, 077, false, 0640},
        {"new", 0, 022, false, 0644},
        {"new, strict umask", 0, 027, false, 0640},
        {"private, rewritten in place", 0600, 022, true, 0600},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = dir.file(QLatin1String(c.name) + QStringLiteral("/report.txt"));
        if (c.oldMode != 0) {
            dir.write(QLatin1String(c.name) + QStringLiteral("/report.txt"), "old");
            ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.oldMode), 0);
        }
        std::optional<kvxtest::FolderWithoutNewFiles> locked;
        if (c.inPlace) {
            locked.emplace(QFileInfo(target).path());
            if (!locked->ok())
                GTEST_SKIP() << locked->why();
        }
        mode_t seen = 07777;
        const mode_t umask = ::umask(c.umask);
        const QString reason = kvx::WriteFileThrough(target, [&](const QString& file) {
            seen = ModeOf(file);
            QFile out(file);
            return out.open(QIODevice::WriteOnly) && out.write("new") == 3 ? QString()
                                                                           : out.errorString();
        });
        ::umask(umask);
        EXPECT_EQ(reason, QString());
        EXPECT_EQ(ReadAll(target), QByteArray("new"));
        EXPECT_EQ(seen & ~c.mode, 0u) << "seen while saving: " << std::oct << seen;
        EXPECT_EQ(ModeOf(target), c.mode) << std::oct << ModeOf(target);
    }
}

// A link in a shared sticky folder that every user may write is followed only when the folder's
// owner or the saver made it, whatever else the folder's mode says.
TEST(AtomicFileLinks, TheRuleForLinksInSharedFolders) {
    constexpr uid_t kSaver = 1000;
    constexpr uid_t kOwner = 0;
    constexpr uid_t kOther = 1001;
    const struct {
        mode_t folderMode;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {01777, kOther, false}, {01777, kSaver, true}, {01777, kOwner, true},
        {01773, kOther, false}, {00777, kOther, true}, {01775, kOther, true},
        {01770, kOther, true},  {00755, kOther, true},
    };
    for (const auto& c : cases) {
        struct stat folder {};
        folder.st_mode = S_IFDIR | c.folderMode;
        folder.st_uid = kOwner;
        EXPECT_EQ(kvx::MayUseEntry(c.linkOwner, folder, kSaver), c.followed)
            << std::oct << c.folderMode << std::dec << " " << c.linkOwner;
    }
}

// Another user's link, planted where the saver saves in a shared folder, is not followed: the
// save is refused and the file it points at is left alone. The saver's own link, the folder
// owner's, and any link in a folder that is not shared, are followed.
TEST(AtomicFileLinks, ALinkPlantedByAnotherUserIsNotFollowed) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user can be made only by root";
    constexpr uid_t kNobody = 65534;
    const kvxtest::TempDir dir;
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t linkOwner;
        bool toFolder;  // the link stands for a folder on the way to the file
        bool followed;
    } cases[] = {
        {"planted", 01777, 0, kNobody, false, false},
        {"planted for a folder", 01777, 0, kNobody, true, false},
        {"the saver's own", 01777, 0, 0, false, true},
        {"the folder owner's", 01777, kNobody, kNobody, false, true},
        {"in a folder that is not sticky", 00777, 0, kNobody, false, true},
        {"in a sticky folder others may not write", 01755, 0, kNobody, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString secret = dir.write(name + QStringLiteral("/home/secret.txt"), "secret");
        ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
        const QString shared = dir.file(name + QStringLiteral("/shared/x")).chopped(2);
        const QString link =
            shared + (c.toFolder ? QStringLiteral("/home") : QStringLiteral("/export.csv"));
        ASSERT_TRUE(QFile::link(c.toFolder ? QFileInfo(secret).path() : secret, link));
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), c.linkOwner, c.linkOwner), 0);
        ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), c.folderMode), 0);

        const QString path = c.toFolder ? link + QStringLiteral("/secret.txt") : link;
        const QString reason = kvx::WriteFileAtomically(path, "export");
        EXPECT_EQ(reason.isEmpty(), c.followed) << reason.toStdString();
        EXPECT_EQ(ReadAll(secret), c.followed ? QByteArray("export") : QByteArray("secret"));
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        EXPECT_EQ(Entries(shared), QStringList({QFileInfo(link).fileName()}));
    }
}

// The same rule holds for a regular file: one that another user planted, open to everyone,
// where the saver saves in a shared folder is not written, neither replaced (as root may) nor
// rewritten in place (as an ordinary user may, when the folder refuses the rename); the save is
// refused with the reason and the file stays as it was. The saver's own file, the folder
// owner's, and any file in a folder that is not shared, are written.
TEST(AtomicFileLinks, AFilePlantedByAnotherUserIsNotWritten) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a file of another user can be made only by root";
    constexpr uid_t kNobody = 65534;
    constexpr uid_t kUser = 1000;  // an ordinary saver, switched to in a forked copy
    const kvxtest::TempDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const struct {
        const char* name;
        mode_t folderMode;
        uid_t folderOwner;
        uid_t fileOwner;
        uid_t saver;
        bool written;
    } cases[] = {
        {"planted", 01777, 0, kNobody, 0, false},
        {"planted, saved by an ordinary user", 01777, 0, kNobody, kUser, false},
        {"the saver's own", 01777, 0, 0, 0, true},
        {"the ordinary user's own", 01777, 0, kUser, kUser, true},
        {"the folder owner's", 01777, kNobody, kNobody, 0, true},
        {"in a folder that is not sticky", 00777, 0, kNobody, 0, true},
        {"in a sticky folder others may not write", 01775, 0, kNobody, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QLatin1String(c.name);
        const QString target = dir.write(name + QStringLiteral("/export.csv"), "planted");
        const QByteArray file = QFile::encodeName(target);
        const QByteArray shared = QFile::encodeName(QFileInfo(target).path());
        ASSERT_EQ(::chown(file.constData(), c.fileOwner, c.fileOwner), 0);
        ASSERT_EQ(::chmod(file.constData(), 0666), 0);
        ASSERT_EQ(::chown(shared.constData(), c.folderOwner, c.folderOwner), 0);
        ASSERT_EQ(::chmod(shared.constData(), c.folderMode), 0);

        // The saver's own folders, where a rewrite in place sets the old content aside.
        const QString home =
            dir.file(QStringLiteral("home/") + name + QStringLiteral("/x")).chopped(2);
        ASSERT_EQ(::chown(QFile::encodeName(home).constData(), c.saver, c.saver), 0);
        const auto save = [&] { return kvx::WriteFileAtomically(target, "export"); };
        const std::optional<QString> reason = c.saver == 0 ? save() : kvxtest::RunInChild([&] {
            const gid_t group = c.saver;
            if (::setgroups(1, &group) != 0 || ::setresgid(group, group, group) != 0 ||
                ::setresuid(c.saver, c.saver, c.saver) != 0)
                return QStringLiteral("cannot switch to the ordinary user");
            for (const char* variable : {"HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"})
                ::setenv(variable, QFile::encodeName(home).constData(), 1);
            return save();
        });
        ASSERT_TRUE(reason.has_value());
        if (c.written) {
            EXPECT_EQ(*reason, QString()) << reason->toStdString();
            EXPECT_EQ(ReadAll(target), QByteArray("export"));
        } else {
            EXPECT_EQ(*reason, QStringLiteral("это файл другого пользователя в общей папке; он не "
                                              "перезаписывается"))
                << reason->toStdString();
            EXPECT_EQ(ReadAll(target), QByteArray("planted"));
            struct stat st {};
            ASSERT_EQ(::stat(file.constData(), &st), 0);
            EXPECT_EQ(st.st_uid, c.fileOwner);
            EXPECT_EQ(st.st_mode & 07777, 0666u);
        }
        EXPECT_EQ(Entries(QFileInfo(target).path()), QStringList({"export.csv"}));
    }
}

}  // namespace
