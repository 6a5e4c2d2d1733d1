// Pictures of what a user sees, written under the build folder's screenshots/.
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "ui/AboutBox.h"

namespace {

class ScreenshotTest : public ::testing::Test {
protected:
    kvxtest::AppFolders folders;
};

TEST_F(ScreenshotTest, MainWindowAndAboutBox) {
    TMainForm w;
    w.FormCreate();
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(kvxtest::SaveScreenshot(w, QStringLiteral("main-window")).isEmpty());

    TAboutBox1 box(&w);
    SetAboutBoxTexts(box);
    box.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    // Nothing is cut: every label gets the width its text needs.
    for (QLabel* label : {box.ProductName, box.Version, box.Copyright}) {
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()))
            << label->objectName().toStdString();
    }
    EXPECT_FALSE(kvxtest::SaveScreenshot(box, QStringLiteral("about-box")).isEmpty());
}

}  // namespace
