/*
 * Grabs a widget into a pixmap, can paint an arrow pointer onto it, and writes it as a PNG under
 * the screenshots folder of KVX_BUILD_ROOT, or of the current folder when that variable is unset.
 * Both forms of SaveScreenshot end in Save.
 */
#include "support/Screenshot.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPixmap>
#include <QPoint>
#include <QPolygon>
#include <QWidget>

namespace kvxtest {

namespace {

QString Save(const QPixmap& picture, const QString& name) {
    const QByteArray build = qgetenv("KVX_BUILD_ROOT");
    // Example: build root /b and name en/tsState give /b/screenshots/en/tsState.png.
    const QString folder = (build.isEmpty() ? QStringLiteral(".") : QString::fromLocal8Bit(build)) +
                           QStringLiteral("/screenshots");
    const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
    // A name may hold a subfolder ("en/tsState").
    QDir().mkpath(QFileInfo(path).absolutePath());
    // An empty string tells the caller that the save failed.
    return picture.save(path) ? path : QString();
}

}  // namespace

QString SaveScreenshot(QWidget& widget, const QString& name) {
    return Save(widget.grab(), name);
}

QString SaveScreenshot(QWidget& widget, const QString& name, const QPoint& pointer) {
    QPixmap picture = widget.grab();
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // The usual arrow, its tip on the point.
    QPolygon arrow({{0, 0}, {0, 17}, {4, 13}, {7, 20}, {10, 19}, {7, 12}, {12, 12}});
    arrow.translate(pointer);
    painter.drawPolygon(arrow);
    // The painter is ended before the pixmap is saved.
    painter.end();
    return Save(picture, name);
}

}  // namespace kvxtest
