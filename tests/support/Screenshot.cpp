#include "support/Screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPixmap>
#include <QWidget>

namespace kvxtest {

QString SaveScreenshot(QWidget& widget, const QString& name) {
    const QByteArray build = qgetenv("KVX_BUILD_ROOT");
    const QString folder = (build.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(build)) +
                           QStringLiteral("/screenshots");
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A name may hold a subfolder ("en/tsState").
    QDir().mkpath(QFileInfo(path).absolutePath());
    return widget.grab().save(path) ? path : QString();
}

}  // namespace kvxtest
