#pragma once

#include <sys/mount.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <cerrno>
#include <cstring>
#include <string>

namespace kvxtest {

// A small file system of its own (tmpfs of the given size) mounted on a new folder for the life
// of the object, for cases of a full disk; flags are further mount flags (MS_STRICTATIME: every
// read of a file shows in its access time). Mounting needs root.
class SmallFileSystem {
public:
    SmallFileSystem(const QString& folder, int kilobytes, unsigned long flags = 0)
        : folder_(QFile::encodeName(folder)) {
        QDir().mkpath(folder);
        const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
        ok_ = ::mount("tmpfs", folder_.constData(), "tmpfs", MS_NOSUID | MS_NODEV | flags,
                      options.constData()) == 0;
        if (!ok_)
            why_ = std::strerror(errno);
    }
    ~SmallFileSystem() {
        if (ok_)
            ::umount2(folder_.constData(), MNT_DETACH);
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool ok() const { return ok_; }
    std::string why() const { return "a small file system cannot be mounted: " + why_; }
    // Fills what room is left with a file of that name.
    void Fill(const QString& name) const {
        QFile filler(QFile::decodeName(folder_) + u'/' + name);
        if (!filler.open(QIODevice::WriteOnly))
            return;
        const QByteArray block(4096, 'f');
        while (filler.write(block) == block.size() && filler.flush()) {
        }
    }

private:
    QByteArray folder_;
    bool ok_ = false;
    std::string why_;
};

}  // namespace kvxtest
