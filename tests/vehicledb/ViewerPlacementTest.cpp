// Where the database viewer opens when the main window stands at an edge of the screen. No
// window manager moves windows here (as on a fitting station's bare X server), so the tool's own
// placement is all there is.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

#include "support/ModalWatcher.h"
#include "support/OffscreenDesktop.h"
#include "support/WindowClicks.h"
#include "support/WindowTest.h"
#include "ui/DialogPlacement.h"
#include "vehicledb/ViewDataBase.h"

namespace {

// This program's offscreen screen is 1920 × 1080, room for the main window and the viewer as on
// a laptop, where the default offscreen screen is narrower than the viewer.
const bool kWideScreen = kvxtest::UseOffscreenDesktop(KVX_WIDE_SCREEN);

class ViewerPlacementTest : public kvxtest::WindowTest {
protected:
    // Opens the viewer as a fitter does and gives its outer bounds.
    QRect ViewerBounds() {
        kvxtest::OpenPage(*form->PageControl1, form->tsModem);
        QRect bounds;
        kvxtest::ModalWatcher<TViewDataBase> watcher([&](TViewDataBase& viewer) {
            bounds = viewer.frameGeometry();
            viewer.reject();
        });
        QPushButton& button = *form->FVehicleDb.btnViewDataBase;
        kvxtest::ClickAt(button, button.rect().center());
        EXPECT_TRUE(watcher.seen());
        return bounds;
    }
};

TEST_F(ViewerPlacementTest, TheViewerStaysOnTheScreenWhereverTheMainWindowStands) {
    ASSERT_TRUE(kWideScreen);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QRect screen = form->screen()->availableGeometry();
    const QSize main = form->frameGeometry().size();
    ASSERT_GT(screen.width(), 976 + 100) << "the screen must be wider than the viewer";
    const struct {
        const char* where;
        QPoint topLeft;
    } cases[] = {
        {"left edge", {screen.left(), screen.top() + 100}},
        {"right edge", {screen.right() + 1 - main.width(), screen.top() + 100}},
        {"top-left corner, half above the screen",
         {screen.left(), screen.top() - main.height() / 2}},
        {"bottom-right corner, half below",
         {screen.right() + 1 - main.width(), screen.bottom() + 1 - main.height() / 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        form->move(c.topLeft);
        const QRect viewer = ViewerBounds();
        EXPECT_TRUE(screen.contains(viewer)) << viewer.x() << "," << viewer.y();
    }

    // In the middle of the screen it is centred over the main window, as every dialog is.
    form->move(screen.center() - QPoint(main.width() / 2, main.height() / 2));
    const QRect viewer = ViewerBounds();
    EXPECT_EQ(viewer.topLeft(), kvx::CenteredPosition(viewer.size(), form->frameGeometry()));
}

}  // namespace
