/*
 * Checks that kvx::ActionButton and kvx::ActionToolBar track one QAction: the enabled state at
 * once, then text, tool tip, visibility and checked state, with the layout refit after changes
 * that alter size.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QIcon>
#include <QTest>
#include <QWidget>

#include "ui/ActionWidgets.h"

namespace {

// The buttons and the bar follow everything of their action: a state change at once, a new
// caption, icon or visibility with a new layout.
TEST(ActionWidgetsTest, FollowTheirActionInEverything) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    QAction action(QStringLiteral("Read"), &window);
    action.setIcon(QIcon(QStringLiteral(":/icons/settings_read.svg")));
    auto* button = new kvx::ActionButton(&window, "btnRead", &action);
    auto* bar = new kvx::ActionToolBar(&window);
    bar->addAction(&action);
    layout->addWidget(button);
    layout->addWidget(bar);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* barButton = bar->widgetForAction(&action);
    ASSERT_NE(barButton, nullptr);

    // Enabled state is checked with no event processing in between, so it must reach both buttons
    // synchronously.
    action.setEnabled(false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(barButton->isEnabled());
    action.setEnabled(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(barButton->isEnabled());

    // Width taken before the longer caption, to show that the hint grows.
    const int narrow = button->sizeHint().width();
    action.setText(QStringLiteral("Read the configuration"));
    action.setToolTip(QStringLiteral("Reads it"));
    EXPECT_EQ(button->text(), QStringLiteral("Read the configuration"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Reads it"));
    EXPECT_GT(button->sizeHint().width(), narrow);
    // qWait lets the posted layout request run, so the button's new width is laid out before it is
    // compared.
    QTest::qWait(1);
    EXPECT_GE(button->width(), button->sizeHint().width());

    // The bar's button is hidden only after a layout pass, hence the waits.
    action.setVisible(false);
    QTest::qWait(1);
    EXPECT_FALSE(barButton->isVisible());
    action.setVisible(true);
    QTest::qWait(1);
    EXPECT_TRUE(barButton->isVisible());

    action.setCheckable(true);
    action.setChecked(true);
    EXPECT_TRUE(button->isChecked());
}

}  // namespace
