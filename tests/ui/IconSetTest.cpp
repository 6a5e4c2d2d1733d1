// The window's icons: each picture parsed once, when first drawn, and every form drawn from it
// kept, whatever Qt's pixmap cache drops; greyed forms follow the style.
#include <gtest/gtest.h>

#include <QIcon>
#include <QPixmap>
#include <QPixmapCache>

#include "support/StyleRestore.h"
#include "ui/IconSet.h"
#include "ui/Styles.h"

namespace {

qint64 Form(const QIcon& icon, int side, QIcon::Mode mode = QIcon::Normal) {
    return icon.pixmap(QSize(side, side), mode).cacheKey();
}

TEST(IconSet, ParsesEachPictureOnceWhenFirstDrawnAndKeepsItsForms) {
    kvx::IconSet icons;
    const QIcon refresh = icons.Icon(QStringLiteral("refresh"));
    const QIcon save = icons.Icon(QStringLiteral("Save"));
    EXPECT_EQ(icons.Parses(), 0);  // made, not drawn
    EXPECT_FALSE(refresh.isNull());

    const qint64 normal = Form(refresh, 40);
    const qint64 greyed = Form(refresh, 40, QIcon::Disabled);
    EXPECT_NE(normal, 0);
    EXPECT_NE(greyed, normal);
    EXPECT_EQ(icons.Parses(), 1);
    EXPECT_EQ(icons.Icon(QStringLiteral("refresh")).pixmap(16, 16).size(), QSize(16, 16));
    EXPECT_EQ(icons.Parses(), 1);  // another size, another icon of the same picture

    // Qt drops cached forms not used for a while; the set's stay.
    QPixmapCache::clear();
    EXPECT_EQ(Form(icons.Icon(QStringLiteral("refresh")), 40), normal);
    EXPECT_EQ(Form(refresh, 40, QIcon::Disabled), greyed);
    EXPECT_EQ(icons.Parses(), 1);

    Form(save, 24);
    EXPECT_EQ(icons.Parses(), 2);
    EXPECT_EQ(icons.Pictures(), 2);
}

TEST(IconSet, GreyedFormFollowsTheStyle) {
    const kvxtest::StyleRestore restore;
    kvx::IconSet icons;
    const QIcon icon = icons.Icon(QStringLiteral("gear"));
    const QImage normal = icon.pixmap(40, 40).toImage();
    const QImage lightGrey = icon.pixmap(40, 40, QIcon::Disabled).toImage();
    ASSERT_TRUE(kvx::ApplyStyle(QLatin1String(kvx::kDarkStyleName)));
    const QImage darkGrey = icon.pixmap(40, 40, QIcon::Disabled).toImage();
    EXPECT_NE(darkGrey, lightGrey);
    EXPECT_EQ(icon.pixmap(40, 40).toImage(), normal);
    ASSERT_TRUE(kvx::ApplyStyle(kvxtest::StyleRestore::ProgramStartStyle()));
    EXPECT_EQ(icon.pixmap(40, 40, QIcon::Disabled).toImage(), lightGrey);
    EXPECT_EQ(icons.Parses(), 1);
}

TEST(IconSet, PictureThatDoesNotExistGivesANullIcon) {
    kvx::IconSet icons;
    const QIcon icon = icons.Icon(QStringLiteral("no_such_picture"));
    EXPECT_TRUE(icon.isNull());
    EXPECT_TRUE(icon.pixmap(40, 40).isNull());
    EXPECT_EQ(icons.Parses(), 0);
}

}  // namespace
