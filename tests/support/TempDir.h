#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace kvxtest {

// A fresh folder per test, removed afterwards.
class TempDir {
public:
    TempDir();
    QString path() const { return dir_.path(); }
    // Path of a file inside the folder; parent folders are created.
    QString file(const QString& relative) const;
    // Writes bytes to a file inside the folder and returns its path.
    QString write(const QString& relative, const QByteArray& bytes) const;

private:
    QTemporaryDir dir_;
};

}  // namespace kvxtest
