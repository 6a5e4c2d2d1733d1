/*
 * Blocks new files in a folder for the object's lifetime: a non-root process sets mode 0555 with
 * chmod, and root sets the filesystem immutable attribute through a directory descriptor kept open
 * until destruction. The destructor checks the effective user again and undoes the same step, so
 * that user must not change meanwhile.
 */
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

namespace kvxtest {

// Makes a folder refuse new files for the life of the object: an immutable folder for root, whom
// permissions do not stop, else a folder without write permission.
class FolderWithoutNewFiles {
public:
    explicit FolderWithoutNewFiles(const QString& folder) : folder_(QFile::encodeName(folder)) {
        if (::geteuid() != 0) {
            ok_ = ::chmod(folder_.constData(), 0555) == 0;
            return;
        }
        fd_ = ::open(folder_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        // Reads the current attribute flags first so that setting the immutable bit keeps the
        // others.
        if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) != 0) {
            why_ = std::strerror(errno);
            return;
        }
        flags |= FS_IMMUTABLE_FL;
        ok_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
        if (!ok_)
            why_ = std::strerror(errno);
    }
    ~FolderWithoutNewFiles() {
        // Mode 0755 is set here whatever mode the folder had before.
        if (::geteuid() != 0) {
            ::chmod(folder_.constData(), 0755);
        } else if (fd_ >= 0) {
            int flags = 0;
            if (::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
                // Clears only the immutable bit, leaving the other attributes as read.
                flags &= ~FS_IMMUTABLE_FL;
                ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd_);
        }
    }
    FolderWithoutNewFiles(const FolderWithoutNewFiles&) = delete;
    FolderWithoutNewFiles& operator=(const FolderWithoutNewFiles&) = delete;
    bool ok() const { return ok_; }
    // why_ is set only on root's path, so on the non-root path this message has an empty reason.
    std::string why() const { return "the folder cannot be made immutable: " + why_; }

private:
    QByteArray folder_;
    int fd_ = -1;
    bool ok_ = false;
    std::string why_;
};

}  // namespace kvxtest
