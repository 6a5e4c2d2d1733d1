// Draws the orientation page's pictures into a folder: ORIENT_0.jpg to ORIENT_23.jpg, the unit
// as fitted in each mounting position (800 by 600, line drawing on white), and ORIENT_CAR.png,
// the side view of a car (320 by 130, transparent ground). Run by the build; the pictures are
// compiled into the program.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>
#include <QVector3D>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "config/EditorTable.h"

namespace {

using Vec = QVector3D;

// The vehicle's axes: X' forward, Y' to the left, Z' up; a fixed oblique view from the front
// right, above.
QPointF Project(const Vec& v, QPointF origin, double scale) {
    const double x = (v.x() * 0.87 - v.y() * 0.87) * scale;
    const double y = (v.x() * 0.42 + v.y() * 0.42 - v.z()) * scale;
    return origin + QPointF(x, y);
}

// Towards the viewer: orthogonal to both screen directions of Project.
const Vec kViewer(1.0F, 1.0F, 0.84F);

// "X = -Y'" and so on: the vehicle direction of each of the unit's axes.
std::array<Vec, 3> UnitAxes(const QString& item) {
    std::array<Vec, 3> axes{};
    static const QRegularExpression part(QStringLiteral("([XYZ]) = ([ -])([XYZ])'"));
    auto it = part.globalMatch(item);
    while (it.hasNext()) {
        const auto m = it.next();
        const int unitAxis = m.captured(1).at(0).unicode() - u'X';
        const int vehicleAxis = m.captured(3).at(0).unicode() - u'X';
        Vec v;
        v[vehicleAxis] = m.captured(2) == QLatin1String("-") ? -1.0F : 1.0F;
        axes[static_cast<std::size_t>(unitAxis)] = v;
    }
    return axes;
}

void Arrow(QPainter& p, QPointF from, QPointF to, const QString& label, const QColor& colour) {
    p.setPen(QPen(colour, 3));
    p.drawLine(from, to);
    const QPointF d = to - from;
    const double len = std::max(1.0, std::hypot(d.x(), d.y()));
    const QPointF u = d / len;
    const QPointF n(-u.y(), u.x());
    QPolygonF head;
    head << to << to - u * 16 + n * 7 << to - u * 16 - n * 7;
    p.setBrush(colour);
    p.drawPolygon(head);
    p.drawText(QRectF(to + u * 18 - QPointF(20, 14), QSizeF(40, 28)), Qt::AlignCenter, label);
}

QImage DrawPosition(const QString& item) {
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(22);
    font.setBold(true);
    p.setFont(font);

    const std::array<Vec, 3> axes = UnitAxes(item);
    const QPointF origin(400, 330);
    const double scale = 95;
    // The unit: 3 long (its X), 2 wide (its Y), 0.8 high (its Z).
    const Vec half[3] = {axes[0] * 1.5F, axes[1] * 1.0F, axes[2] * 0.4F};
    struct Face {
        Vec centre;
        std::array<Vec, 4> corners;
        int axis;
        float sign;
    };
    std::vector<Face> faces;
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {-1.0F, 1.0F}) {
            const Vec c = half[axis] * sign;
            const Vec a = half[(axis + 1) % 3];
            const Vec b = half[(axis + 2) % 3];
            faces.push_back({c, {c - a - b, c + a - b, c + a + b, c - a + b}, axis, sign});
        }
    }
    // The box is convex: the faces turned towards the viewer are all that shows.
    for (const Face& f : faces) {
        if (Vec::dotProduct(f.centre, kViewer) <= 0)
            continue;
        QPolygonF polygon;
        for (const Vec& v : f.corners)
            polygon << Project(v, origin, scale);
        // The top of the unit (its +Z) is shaded, the connector end (its +X) carries a socket.
        const bool top = f.axis == 2 && f.sign > 0;
        p.setBrush(top ? QColor(215, 215, 215) : QColor(250, 250, 250));
        p.setPen(QPen(Qt::black, 3));
        p.drawPolygon(polygon);
        if (f.axis == 0 && f.sign > 0) {
            QPolygonF socket;
            for (const Vec& v : f.corners)
                socket << Project(f.centre + (v - f.centre) * 0.45F, origin, scale);
            p.setBrush(QColor(90, 90, 90));
            p.drawPolygon(socket);
        }
    }
    // The unit's axes, from its centre.
    const QColor colours[3] = {QColor(200, 0, 0), QColor(0, 140, 0), QColor(0, 0, 220)};
    const char* names[3] = {"X", "Y", "Z"};
    for (int axis = 0; axis < 3; ++axis) {
        const Vec tip = axes[static_cast<std::size_t>(axis)] * (axis == 2 ? 1.7F : 2.4F);
        Arrow(p, Project(Vec(), origin, scale), Project(tip, origin, scale),
              QLatin1String(names[axis]), colours[axis]);
    }
    // The vehicle's axes, for reference, at the bottom left.
    font.setPixelSize(18);
    p.setFont(font);
    const QPointF corner(110, 520);
    const char* vehicleNames[3] = {"X'", "Y'", "Z'"};
    for (int axis = 0; axis < 3; ++axis) {
        Vec v;
        v[axis] = 0.8F;
        Arrow(p, Project(Vec(), corner, 70), Project(v, corner, 70),
              QLatin1String(vehicleNames[axis]), QColor(60, 60, 60));
    }
    return image;
}

QImage DrawCar() {
    QImage image(320, 130, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(8, 92);
    body.lineTo(10, 68);
    body.quadTo(14, 58, 40, 54);
    body.lineTo(92, 48);
    body.lineTo(130, 18);
    body.quadTo(136, 14, 150, 14);
    body.lineTo(222, 14);
    body.quadTo(234, 14, 242, 22);
    body.lineTo(272, 50);
    body.lineTo(302, 56);
    body.quadTo(314, 60, 314, 74);
    body.lineTo(312, 92);
    body.closeSubpath();
    p.setPen(QPen(QColor(30, 60, 110), 3));
    p.setBrush(QColor(70, 130, 200));
    p.drawPath(body);
    p.setBrush(QColor(200, 225, 245));
    p.drawPolygon(
        QPolygonF({QPointF(104, 50), QPointF(136, 24), QPointF(180, 24), QPointF(180, 50)}));
    p.drawPolygon(
        QPolygonF({QPointF(190, 50), QPointF(190, 24), QPointF(224, 24), QPointF(252, 50)}));
    p.setBrush(QColor(40, 40, 40));
    for (const double x : {70.0, 250.0}) {
        p.drawEllipse(QPointF(x, 94), 24, 24);
    }
    p.setBrush(QColor(180, 180, 180));
    for (const double x : {70.0, 250.0}) {
        p.drawEllipse(QPointF(x, 94), 10, 10);
    }
    // An arrow under the car: the direction of travel, X'.
    p.setPen(QPen(QColor(30, 60, 110), 2));
    p.drawLine(QPointF(110, 124), QPointF(210, 124));
    p.setBrush(QColor(30, 60, 110));
    p.drawPolygon(QPolygonF({QPointF(214, 124), QPointF(204, 119), QPointF(204, 129)}));
    return image;
}

bool WriteJpeg(const QImage& source, const QString& path) {
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    std::FILE* file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (file == nullptr)
        return false;
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = static_cast<JDIMENSION>(image.width());
    info.image_height = static_cast<JDIMENSION>(image.height());
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* row = const_cast<JSAMPLE*>(image.constScanLine(static_cast<int>(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(file) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    const auto items = kvx::OrientationItems();
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int position = static_cast<int>(i);
        const QString path = folder + QStringLiteral("/ORIENT_%1.jpg").arg(position);
        if (!WriteJpeg(DrawPosition(QLatin1String(items[i])), path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    if (!DrawCar().save(folder + QStringLiteral("/ORIENT_CAR.png"), "PNG"))
        return 1;
    return 0;
}
