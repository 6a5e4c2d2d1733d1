// The dark style "Carbon": switched on and off at run time, and legible everywhere.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProgressBar>
#include <QStatusBar>
#include <QStyle>
#include <QTabBar>
#include <QToolTip>
#include <QTreeWidget>

#include "WidgetTestSupport.h"
#include "ui/Styles.h"

namespace {

using kvxtest::ContrastRatio;
using kvxtest::Luminance;

class StylesTest : public ::testing::Test {
protected:
    kvxtest::StyleRestore restore;
};

// Starts from the style the program began with, which must differ from Carbon so both directions
// of the switch are tested. The light application and tooltip palettes are saved so they can be
// compared exactly after switching back.
TEST_F(StylesTest, CarbonIsSwitchedOnAndOffAtRunTime) {
    const QString start = kvx::StartStyleName;
    ASSERT_FALSE(start.isEmpty());
    ASSERT_NE(start, QLatin1String(kvx::kDarkStyleName));
    EXPECT_TRUE(kvx::IsStyleActive());
    const QPalette light = QApplication::palette();
    const QPalette lightTips = QToolTip::palette();
    // A widget created before the switch shows that Carbon reaches widgets that already exist, not
    // only new ones.
    QLineEdit existing;  // made before the switch, follows it

    ASSERT_TRUE(kvx::ApplyStyle(QStringLiteral("Carbon")));
    QCoreApplication::processEvents();  // existing widgets learn of the change through events
    const QPalette carbon = kvx::CarbonPalette();
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
    // Carbon is drawn by the Fusion style; the name is compared in lower case.
    EXPECT_EQ(QApplication::style()->name().toLower(), QStringLiteral("fusion"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), carbon.color(QPalette::Window));
    // The old line edit now has Carbon's Base colour, so the change reached it.
    EXPECT_EQ(existing.palette().color(QPalette::Base), carbon.color(QPalette::Base));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase),
              carbon.color(QPalette::ToolTipBase));

    // Already active, in any letter case: nothing changes.
    const QStyle* dark = QApplication::style();
    EXPECT_TRUE(kvx::ApplyStyle(QStringLiteral("carbon")));
    // The same style pointer shows that no new style object was installed for the lower-case name.
    EXPECT_EQ(QApplication::style(), dark);

    ASSERT_TRUE(kvx::ApplyStyle(start));
    QCoreApplication::processEvents();
    EXPECT_EQ(kvx::ActiveStyleName(), start);
    // The whole palettes must match, not just the window colour, so nothing from Carbon is left
    // behind.
    EXPECT_EQ(QApplication::palette(), light);
    EXPECT_EQ(QToolTip::palette(), lightTips);
    EXPECT_EQ(existing.palette().color(QPalette::Base), light.color(QPalette::Base));

    // The start style again while it is active: nothing changes either.
    const QStyle* current = QApplication::style();
    EXPECT_TRUE(kvx::ApplyStyle(start));
    EXPECT_EQ(QApplication::style(), current);
}

TEST_F(StylesTest, AStyleThatDoesNotExistLeavesTheActiveOne) {
    EXPECT_FALSE(kvx::ApplyStyle(QString()));
    // Carbon is switched on first so the next check can show that a failed apply keeps Carbon
    // rather than going back to the start style.
    ASSERT_TRUE(kvx::ApplyStyle(QStringLiteral("Carbon")));
    EXPECT_FALSE(kvx::ApplyStyle(QStringLiteral("NoSuchStyle")));
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              kvx::CarbonPalette().color(QPalette::Window));

    // The reporting variant says so in an error box that names the style.
    QString shown;
    // The watcher catches the modal box, keeps its text and rejects it, so TrySetStyle can return.
    kvxtest::ModalWatcher<QMessageBox> watcher([&](QMessageBox& box) {
        shown = box.text();
        box.reject();
    });
    EXPECT_FALSE(kvx::TrySetStyle(QStringLiteral("NoSuchStyle"), nullptr));
    EXPECT_TRUE(watcher.seen());
    EXPECT_TRUE(shown.contains(QStringLiteral("NoSuchStyle"))) << shown.toStdString();
    EXPECT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
}

// Thirteen text-on-ground pairs are checked in three colour groups. Active and Inactive need 4.5:1
// and Disabled needs 3:1; for example, white on black gives (1 + 0.05) / (0 + 0.05) = 21.
TEST(CarbonPalette, EveryTextIsLegibleOnItsGround) {
    const QPalette palette = kvx::CarbonPalette();
    const struct {
        QPalette::ColorRole text;
        QPalette::ColorRole ground;
    } pairs[] = {
        {QPalette::WindowText, QPalette::Window},
        {QPalette::WindowText, QPalette::Button},
        {QPalette::Text, QPalette::Base},
        {QPalette::Text, QPalette::AlternateBase},
        {QPalette::ButtonText, QPalette::Button},
        {QPalette::HighlightedText, QPalette::Highlight},
        {QPalette::ToolTipText, QPalette::ToolTipBase},
        {QPalette::Link, QPalette::Base},
        {QPalette::LinkVisited, QPalette::Base},
        {QPalette::Link, QPalette::Window},
        {QPalette::PlaceholderText, QPalette::Base},
        {QPalette::BrightText, QPalette::Dark},
        {QPalette::Text, QPalette::Window},
    };
    const struct {
        QPalette::ColorGroup group;
        double least;
    } groups[] = {{QPalette::Active, 4.5}, {QPalette::Inactive, 4.5}, {QPalette::Disabled, 3.0}};
    for (const auto& g : groups) {
        for (const auto& p : pairs) {
            const double ratio =
                ContrastRatio(palette.color(g.group, p.text), palette.color(g.group, p.ground));
            // Placeholders are hints, as disabled text is.
            const double least = p.text == QPalette::PlaceholderText ? 3.0 : g.least;
            EXPECT_GE(ratio, least)
                << "group " << g.group << ", text role " << p.text << " on role " << p.ground;
        }
        // Every ground is dark: no light islands.
        for (const QPalette::ColorRole ground :
             {QPalette::Window, QPalette::Base, QPalette::AlternateBase, QPalette::Button,
              QPalette::ToolTipBase}) {
            // A luminance below 0.06 lets a neutral grey go up to about 69 of 255 per channel.
            EXPECT_LT(Luminance(palette.color(g.group, ground)), 0.06)
                << "group " << g.group << ", role " << ground;
        }
        // Text that is lighter than its ground everywhere, never black on dark.
        for (const QPalette::ColorRole text :
             {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText,
              QPalette::HighlightedText}) {
            // A luminance above 0.2 means a neutral grey of at least about 124 of 255, so dark
            // text on a dark ground fails here even when it passes the contrast test.
            EXPECT_GT(Luminance(palette.color(g.group, text)), 0.2)
                << "group " << g.group << ", role " << text;
        }
    }
}

// Widgets whose palette a platform theme may set on its own, and those that draw a ground of
// their own: under Carbon each shows light text on a dark ground.
TEST_F(StylesTest, EveryKindOfControlFollowsTheDarkPalette) {
    // These widgets are created after Carbon is applied, so each one takes its palette from the
    // start.
    ASSERT_TRUE(kvx::ApplyStyle(QStringLiteral("Carbon")));
    QWidget host;
    auto* menu = new QMenu(&host);
    menu->addAction(QStringLiteral("Item"));
    QList<QWidget*> widgets{menu,
                            new QLineEdit(&host),
                            new QComboBox(&host),
                            new QGroupBox(QStringLiteral("Group"), &host),
                            new QTabBar(&host),
                            new QStatusBar(&host),
                            new QLabel(QStringLiteral("Label"), &host),
                            new QProgressBar(&host),
                            new QTreeWidget(&host)};
    auto* combo = new QComboBox(&host);
    combo->addItem(QStringLiteral("a"));
    // A combo box's popup list is a separate widget with its own palette, so it is checked on its
    // own.
    widgets << combo->view();
    QMessageBox box(QMessageBox::Information, QStringLiteral("Caption"), QStringLiteral("Text"));
    widgets << &box;
    for (QWidget* widget : widgets) {
        SCOPED_TRACE(widget->metaObject()->className());
        const QPalette palette = widget->palette();
        // Each widget is checked with the background and foreground roles it declares, since a
        // menu, a line edit and a tab bar use different roles.
        const QColor ground = palette.color(widget->backgroundRole());
        const QColor text = palette.color(widget->foregroundRole());
        EXPECT_LT(Luminance(ground), 0.06);
        EXPECT_GE(ContrastRatio(text, ground), 4.5);
    }
    // The tooltip palette is kept apart from the application palette, so it needs a check of its
    // own.
    const QPalette tips = QToolTip::palette();
    EXPECT_GE(ContrastRatio(tips.color(QPalette::ToolTipText), tips.color(QPalette::ToolTipBase)),
              4.5);
    EXPECT_LT(Luminance(tips.color(QPalette::ToolTipBase)), 0.06);
}

}  // namespace
