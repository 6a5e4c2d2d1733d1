#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace kvxtest {

// A file system of its own (type "ext2", "ext3" or "ext4") in an image file, mounted through a loop
// device on a new folder for the life of the object. Files of ext2 and ext3 cannot take room in
// one step (fallocate is refused), so the C library takes it block by block, growing the file as
// it goes; and the file system can be frozen, so that every write to it waits, as on a share
// that does not answer. Making and mounting it needs root and mkfs.<type> (e2fsprogs).
class LoopFileSystem {
public:
    LoopFileSystem(const QString& folder, const QString& image, const QString& type, int kilobytes)
        : folder_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            why_ = "mounting a file system needs root";
            return;
        }
        const QString mkfs = QStandardPaths::findExecutable(QStringLiteral("mkfs.") + type);
        if (mkfs.isEmpty()) {
            why_ = "mkfs." + type.toStdString() + " is not installed (e2fsprogs)";
            return;
        }
        QFile file(image);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(qint64(kilobytes) * 1024)) {
            why_ = "the image cannot be made: " + file.errorString().toStdString();
            return;
        }
        file.close();
        QDir().mkpath(folder);
        if (!Run(mkfs, {QStringLiteral("-q"), QStringLiteral("-F"), image}) ||
            !Run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"),
                                           QStringLiteral("-t"), type, image, folder}))
            return;
        ok_ = true;
    }
    ~LoopFileSystem() {
        Thaw();
        if (ok_)
            ::umount2(folder_.constData(), MNT_DETACH);  // the loop device goes with the last user
    }
    LoopFileSystem(const LoopFileSystem&) = delete;
    LoopFileSystem& operator=(const LoopFileSystem&) = delete;

    bool ok() const { return ok_; }
    std::string why() const { return "a loop file system cannot be mounted: " + why_; }

    // Every write waits until Thaw (the file system's own freeze, as a snapshot takes); reads go
    // on.
    bool Freeze() {
        frozen_ = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (frozen_ >= 0 && ::ioctl(frozen_, FIFREEZE, 0) == 0)
            return true;
        why_ = std::strerror(errno);
        Close();
        return false;
    }
    void Thaw() {
        if (frozen_ >= 0)
            ::ioctl(frozen_, FITHAW, 0);
        Close();
    }

private:
    // Runs program with arguments and waits for it; its output becomes the reason when it fails.
    // A plain fork, not QProcess: Qt starts a process by a clone that shares the caller's memory,
    // which leaves the thread sanitizer blind to the caller's later locks (and so reporting races
    // that are not there) in the tests that mount a file system.
    bool Run(const QString& program, const QStringList& arguments) {
        std::vector<QByteArray> encoded{QFile::encodeName(program)};
        for (const QString& argument : arguments)
            encoded.push_back(QFile::encodeName(argument));
        std::vector<char*> argv;
        for (QByteArray& argument : encoded)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        int output[2];
        if (::pipe2(output, O_CLOEXEC) != 0) {
            why_ = std::strerror(errno);
            return false;
        }
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            ::execvp(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(output[1]);
        std::string said;
        char buffer[512];
        for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;) {
            if (got > 0)
                said.append(buffer, size_t(got));
            else if (errno != EINTR)
                break;
        }
        ::close(output[0]);
        int status = 0;
        if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
            WEXITSTATUS(status) == 0)
            return true;
        why_ = (program + u' ' + arguments.join(u' ')).toStdString() + ": " +
               (pid < 0 ? std::string(std::strerror(errno)) : said);
        return false;
    }
    void Close() {
        if (frozen_ >= 0)
            ::close(frozen_);
        frozen_ = -1;
    }

    QByteArray folder_;
    bool ok_ = false;
    int frozen_ = -1;
    std::string why_;
};

}  // namespace kvxtest
