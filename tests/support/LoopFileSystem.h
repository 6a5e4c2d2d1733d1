#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

namespace kvxtest {

// A file system of its own (type "ext2" or "ext3") in an image file, mounted through a loop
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
    bool Run(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, arguments);
        if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
            process.exitCode() == 0)
            return true;
        why_ = (program + u' ' + arguments.join(u' ') + QStringLiteral(": ") +
                QString::fromLocal8Bit(process.readAll()).trimmed() + process.errorString())
                   .toStdString();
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
