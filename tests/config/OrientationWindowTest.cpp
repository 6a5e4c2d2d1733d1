// The orientation page: choosing each position from the list and with the arrows, the picture's
// parts and its inversion under the dark style, and the picture waiting for its page.
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

#include "config/InvertBitmap.h"
#include "config/JpegImage.h"
#include "config/OrientationLayout.h"
#include "support/StyleRestore.h"
#include "support/WindowTest.h"
#include "ui/Styles.h"

namespace {

class OrientationTest : public kvxtest::WindowTest {
protected:
    kvx::EditorPart& e() { return form->FEditor; }
    QRgb At(int x, int y) { return e().FOrientationPicture.pixel(x, y); }
    // Shows the window and clicks a page's tab, as the user does.
    void ClickTab(QWidget* page) {
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        QTabBar* tabs = form->PageControl1->tabBar();
        QTest::mouseClick(tabs, Qt::LeftButton, {},
                          tabs->tabRect(form->PageControl1->indexOf(page)).center());
        ASSERT_EQ(form->PageControl1->currentWidget(), page);
    }
    void ShowPage() { ClickTab(form->tsOrientation); }
    kvxtest::StyleRestore styles;
};

// The window starts on another page: the picture (and the arrows' icons) are made when the page
// is first shown, and a record shown while the page is hidden only chooses the position.
TEST_F(OrientationTest, PictureWaitsForItsPage) {
    EXPECT_EQ(e().FUnitOrientation, 1);
    EXPECT_EQ(e().cbOrientation->currentIndex(), 1);
    EXPECT_FALSE(e().gboxOrientWarn->isVisibleTo(form.get()));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QApplication::processEvents();
    EXPECT_TRUE(e().FOrientationPicture.isNull());
    EXPECT_TRUE(e().imgOrientation->pixmap().isNull());
    // The arrows' stand-in gives the buttons their final size before the arrows are taken.
    const qint64 standIn = e().btnOrientationLeft->icon().cacheKey();
    const QSize buttonSize = e().btnOrientationLeft->sizeHint();

    ShowPage();
    ASSERT_FALSE(e().FOrientationPicture.isNull());
    EXPECT_FALSE(e().imgOrientation->pixmap().isNull());
    for (QPushButton* arrow : {e().btnOrientationLeft, e().btnOrientationRight}) {
        EXPECT_FALSE(arrow->icon().isNull());
        EXPECT_NE(arrow->icon().cacheKey(), standIn);
        EXPECT_EQ(arrow->sizeHint(), buttonSize);
    }
    const QImage first = e().FOrientationPicture;

    ClickTab(form->tsCommon);
    form->FConfig.FConfigData.unit_mount_position = 5;
    ASSERT_TRUE(form->ConfigToControls(form->FConfig.FConfigData));
    EXPECT_EQ(e().FUnitOrientation, 5);
    EXPECT_EQ(e().cbOrientation->currentIndex(), 5);
    EXPECT_EQ(e().FOrientationPicture.cacheKey(), first.cacheKey());

    ShowPage();
    EXPECT_NE(e().FOrientationPicture, first);
    form->SetUnitOrientation(1);  // the page shown: drawn at once
    EXPECT_EQ(e().FOrientationPicture, first);
}

TEST_F(OrientationTest, ClickingEachListItemSelectsItAndDrawsItsPicture) {
    ShowPage();
    QImage previous;
    for (int position = 0; position < kvx::kOrientationPositions; ++position) {
        SCOPED_TRACE(position);
        e().cbOrientation->showPopup();
        QAbstractItemView* view = e().cbOrientation->view();
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->isVisible(); }));
        const QModelIndex index = view->model()->index(position, 0);
        view->scrollTo(index);
        const QRect hit = view->visualRect(index);
        ASSERT_TRUE(view->viewport()->rect().contains(hit.center()));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, hit.center());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view->isVisible(); }));
        EXPECT_EQ(e().FUnitOrientation, position);
        EXPECT_EQ(e().cbOrientation->currentIndex(), position);
        EXPECT_EQ(e().btnOrientationLeft->isEnabled(), position > 0);
        EXPECT_EQ(e().btnOrientationRight->isEnabled(), position < 23);
        // Each position has a picture of its own.
        EXPECT_NE(e().FOrientationPicture, previous);
        previous = e().FOrientationPicture;
    }
}

TEST_F(OrientationTest, ArrowsStepWithoutWrapping) {
    form->SetUnitOrientation(1);
    form->btnOrientationLeftClick();
    EXPECT_EQ(e().FUnitOrientation, 0);
    form->btnOrientationLeftClick();
    EXPECT_EQ(e().FUnitOrientation, 0);
    EXPECT_FALSE(e().btnOrientationLeft->isEnabled());
    form->SetUnitOrientation(200);
    EXPECT_EQ(e().FUnitOrientation, 23);
    form->btnOrientationRightClick();
    EXPECT_EQ(e().FUnitOrientation, 23);
    EXPECT_FALSE(e().btnOrientationRight->isEnabled());
    e().btnOrientationLeft->click();
    EXPECT_EQ(e().FUnitOrientation, 22);
    EXPECT_TRUE(e().btnOrientationLeft->isEnabled());
    EXPECT_TRUE(e().btnOrientationRight->isEnabled());
}

TEST_F(OrientationTest, ArrowsSitBesideTheList) {
    form->show();
    form->PageControl1->setCurrentWidget(form->tsOrientation);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect list = e().cbOrientation->geometry();
    const QRect left = e().btnOrientationLeft->geometry();
    const QRect right = e().btnOrientationRight->geometry();
    EXPECT_LE(left.right(), list.left());
    EXPECT_GE(right.left(), list.right());
    EXPECT_TRUE(left.center().y() - list.center().y() < 4 &&
                list.center().y() - left.center().y() < 4);
    EXPECT_EQ(e().imgOrientation->size(), kvx::kOrientationPictureSize);
    // The list shows every item text whole.
    EXPECT_GE(e().cbOrientation->width(),
              e().cbOrientation->fontMetrics().horizontalAdvance(e().cbOrientation->itemText(0)));
}

TEST_F(OrientationTest, PictureParts) {
    ShowPage();
    form->SetUnitOrientation(7);
    const QImage& picture = e().FOrientationPicture;
    ASSERT_EQ(picture.size(), kvx::kOrientationPictureSize);
    const QRgb frame = qRgb(64, 148, 240);
    EXPECT_EQ(At(0, 0), frame);
    EXPECT_EQ(At(572, 383), frame);
    EXPECT_EQ(At(300, 383), frame);
    // The ground between the unit's drawing and the car stays white.
    EXPECT_EQ(At(500, 150), qRgb(255, 255, 255));
    // The car is opaque in its middle.
    EXPECT_NE(At(402, 249 + 60), qRgb(255, 255, 255));
}

TEST_F(OrientationTest, DarkStyleInvertsTheUnitButNotTheFrameOrTheCar) {
    ShowPage();
    form->SetUnitOrientation(7);
    const QImage light = e().FOrientationPicture;
    form->FSettings.DarkTheme = true;
    ASSERT_TRUE(kvx::ApplyStyle(QLatin1String(kvx::kDarkStyleName)));
    form->cbOrientationChange();  // what closing the settings dialog does
    const QImage dark = e().FOrientationPicture;
    EXPECT_EQ(dark.pixel(0, 0), qRgb(64, 148, 240));
    EXPECT_EQ(dark.pixel(200, 200),
              qRgb(255 - qRed(light.pixel(200, 200)), 255 - qGreen(light.pixel(200, 200)),
                   255 - qBlue(light.pixel(200, 200))));
    EXPECT_EQ(dark.pixel(500, 150), qRgb(0, 0, 0));
    EXPECT_EQ(dark.pixel(402, 309), light.pixel(402, 309));
}

// The editor shows a record often (each read, load and identification); the same position in
// the same style keeps the picture it has, and a picture drawn again from the kept drawings is
// the picture drawn the first time.
TEST_F(OrientationTest, DrawnAgainOnlyWhenThePositionOrTheStyleChanged) {
    ShowPage();
    form->SetUnitOrientation(7);
    const QImage first7 = e().FOrientationPicture;
    form->FConfig.FConfigData.unit_mount_position = 7;
    form->ConfigToControls(form->FConfig.FConfigData);
    EXPECT_EQ(e().FOrientationPicture.cacheKey(), first7.cacheKey());

    form->SetUnitOrientation(8);
    EXPECT_NE(e().FOrientationPicture.cacheKey(), first7.cacheKey());
    form->SetUnitOrientation(7);
    EXPECT_EQ(e().FOrientationPicture, first7);

    form->FSettings.DarkTheme = true;
    ASSERT_TRUE(kvx::ApplyStyle(QLatin1String(kvx::kDarkStyleName)));
    form->cbOrientationChange();
    const QImage dark7 = e().FOrientationPicture;
    EXPECT_NE(dark7, first7);
    form->SetUnitOrientation(8);
    form->SetUnitOrientation(7);
    EXPECT_EQ(e().FOrientationPicture, dark7);

    form->FSettings.DarkTheme = false;
    ASSERT_TRUE(kvx::ApplyStyle(kvxtest::StyleRestore::ProgramStartStyle()));
    form->cbOrientationChange();
    EXPECT_EQ(e().FOrientationPicture, first7);
}

TEST(InvertBitmap, ComplementsColourAndKeepsTheFourthByte) {
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(64, 148, 240, 77));
    image.setPixel(1, 0, qRgba(255, 255, 255, 255));
    kvx::InvertBitmap(image);
    EXPECT_EQ(image.pixel(0, 0), qRgba(191, 107, 15, 77));
    EXPECT_EQ(image.pixel(1, 0), qRgba(0, 0, 0, 255));
    QImage rgb(1, 1, QImage::Format_RGB888);
    rgb.setPixel(0, 0, qRgb(1, 2, 3));
    kvx::InvertBitmap(rgb);
    EXPECT_EQ(rgb.pixel(0, 0), qRgb(254, 253, 252));
}

}  // namespace

namespace {

TEST(DecodeJpeg, OwnPicturesDecodeAndDamagedDataGivesNoPicture) {
    QFile file(QStringLiteral(":/orientation/ORIENT_0.jpg"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray data = file.readAll();
    const QImage image = kvx::DecodeJpeg(data);
    EXPECT_EQ(image.size(), QSize(800, 600));
    EXPECT_EQ(image.pixel(2, 2), qRgb(255, 255, 255));
    EXPECT_TRUE(kvx::DecodeJpeg({}).isNull());
    EXPECT_TRUE(kvx::DecodeJpeg("not a picture").isNull());
    EXPECT_TRUE(kvx::DecodeJpeg(data.left(20)).isNull());
    // A picture cut short still gives its size; the missing rows are libjpeg's grey.
    EXPECT_EQ(kvx::DecodeJpeg(data.left(data.size() / 2)).size(), QSize(800, 600));
}

}  // namespace
