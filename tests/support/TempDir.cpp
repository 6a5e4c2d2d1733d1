/*
 * Makes a folder for each test, under KVX_BUILD_ROOT/test-tmp or the system temp folder when that
 * variable is unset, and builds and writes file paths inside it.
 */
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace kvxtest {

static QString tempRoot() {
    const QByteArray build = qgetenv("KVX_BUILD_ROOT");
    if (build.isEmpty())
        return QDir::tempPath();
    const QString root = QString::fromLocal8Bit(build) + QStringLiteral("/test-tmp");
    QDir().mkpath(root);
    return root;
}

// QTemporaryDir fills in the X's. A failure throws, so no test goes on without its folder.
TempDir::TempDir() : dir_(tempRoot() + QStringLiteral("/kvx-XXXXXX")) {
    if (!dir_.isValid())
        throw std::runtime_error("cannot create a temporary folder");
}

QString TempDir::file(const QString& relative) const {
    const QString path = dir_.filePath(relative);
    // Example: "a/b/c.bin" creates a/b before the path is returned.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return path;
}

QString TempDir::write(const QString& relative, const QByteArray& bytes) const {
    const QString path = file(relative);
    QFile f(path);
    // Truncate makes shorter content replace longer content; a partial write counts as a failure.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write a test file");
    return path;
}

}  // namespace kvxtest
