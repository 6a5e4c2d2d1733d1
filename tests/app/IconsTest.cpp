// The compiled-in icon set: every name the window asks for must resolve to an icon that Qt SVG
// draws without complaint and that stays visible on both the light and the dark ("Carbon") look.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRectF>
#include <QStringList>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <QtGlobal>
#include <cstdlib>
#include <string>

namespace {

constexpr int kToolBarSize = 40;

// Collects Qt's messages while an icon is parsed: Qt SVG reports a broken reference (a gradient
// id that does not exist) only as a warning and then draws the shape without it.
class MessageCatcher {
public:
    MessageCatcher() {
        messages().clear();
        previous_ = qInstallMessageHandler(&MessageCatcher::handle);
    }
    ~MessageCatcher() { qInstallMessageHandler(previous_); }
    MessageCatcher(const MessageCatcher&) = delete;
    MessageCatcher& operator=(const MessageCatcher&) = delete;

    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    static void handle(QtMsgType, const QMessageLogContext&, const QString& text) {
        messages().append(text);
    }

    QtMessageHandler previous_ = nullptr;
};

QImage drawOn(const QIcon& icon, const QColor& background) {
    QImage image(kToolBarSize, kToolBarSize, QImage::Format_ARGB32);
    image.fill(background);
    QPainter painter(&image);
    icon.paint(&painter, QRect(0, 0, kToolBarSize, kToolBarSize));
    return image;
}

// Elements and attributes outside what Qt SVG draws are skipped without a word (filters, masks,
// clip paths, markers) or drawn in a font the window does not choose (text), so an icon keeps to
// plain shapes styled by presentation attributes.
QStringList outsideSubset(const QByteArray& svg) {
    static const QStringList kElements{"svg",     "g",    "path",     "rect",    "circle",
                                       "ellipse", "line", "polyline", "polygon", "linearGradient",
                                       "stop",    "defs", "title",    "desc"};
    static const QStringList kAttributes{"style",     "class",        "filter",     "mask",
                                         "clip-path", "marker-start", "marker-mid", "marker-end"};
    QStringList found;
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) {
            continue;
        }
        if (!kElements.contains(xml.name().toString())) {
            found.append(xml.name().toString());
        }
        for (const QXmlStreamAttribute& attribute : xml.attributes()) {
            if (kAttributes.contains(attribute.name().toString())) {
                found.append(attribute.name().toString());
            }
        }
    }
    if (xml.hasError()) {
        found.append(xml.errorString());
    }
    return found;
}

// Share of the pixels whose brightness stands clearly apart from the background.
double visibleShare(const QImage& image, const QColor& background) {
    constexpr int kMinGrayDistance = 48;
    const int backgroundGray = qGray(background.rgb());
    int visible = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (std::abs(qGray(image.pixel(x, y)) - backgroundGray) >= kMinGrayDistance) {
                ++visible;
            }
        }
    }
    return static_cast<double>(visible) / (image.width() * image.height());
}

class IconsTest : public ::testing::TestWithParam<const char*> {
protected:
    QString path() const { return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(GetParam())); }
};

TEST_P(IconsTest, ParsesCleanlyWithTheSharedCanvas) {
    ASSERT_TRUE(QFile::exists(path())) << path().toStdString();
    const MessageCatcher catcher;
    const QSvgRenderer renderer(path());
    ASSERT_TRUE(renderer.isValid());
    EXPECT_TRUE(MessageCatcher::messages().isEmpty())
        << MessageCatcher::messages().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(renderer.viewBoxF(), QRectF(0, 0, 48, 48));
}

TEST_P(IconsTest, KeepsToTheShapesQtSvgDraws) {
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList found = outsideSubset(file.readAll());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1String(", ")).toStdString();
}

TEST_P(IconsTest, DrawsAtToolBarSize) {
    const QIcon icon(path());
    ASSERT_FALSE(icon.isNull());
    const QImage image = icon.pixmap(kToolBarSize, kToolBarSize).toImage();
    ASSERT_EQ(image.size(), QSize(kToolBarSize, kToolBarSize));
    int opaque = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            opaque += qAlpha(image.pixel(x, y)) > 0 ? 1 : 0;
        }
    }
    EXPECT_GT(opaque, kToolBarSize * kToolBarSize / 10);
}

// An icon drawn only in dark outlines vanishes on the dark window, one drawn only in light fills
// vanishes on the light one.
TEST_P(IconsTest, StaysVisibleOnLightAndDarkWindows) {
    constexpr double kMinVisibleShare = 0.08;
    const QIcon icon(path());
    for (const QColor background : {QColor(Qt::white), QColor(0x2b, 0x2b, 0x2b)}) {
        EXPECT_GE(visibleShare(drawOn(icon, background), background), kMinVisibleShare)
            << "on " << background.name().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    All, IconsTest,
    ::testing::Values("port_open", "port_close", "Open", "Save", "settings_read", "settings_write",
                      "exit", "About", "restart", "sd_card", "firmware_file", "upgrade_system",
                      "gear", "stats", "bugs", "search_cross", "connected", "disconnected", "Clear",
                      "Copy", "warning", "shield_green", "shield_red", "locked", "unlocked",
                      "refresh", "send_message"),
    [](const ::testing::TestParamInfo<const char*>& param) { return std::string(param.param); });

}  // namespace
