// The window on small screens: a netbook's work area of 1024 × 600 and a laptop's of 1366 × 710.
// Every page a user can open keeps each of its controls at least at its smallest size and within
// reach, in both styles and both languages; the window takes the screen's work area and first
// opens inside the work area of the screen it opens on.
#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/OffscreenDesktop.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "text/LangText.h"

namespace {

// This program's desktop: the netbook's screen (the primary one) and the laptop's beside it, each
// screen as large as the work area it stands for.
const bool kSmallScreens = kvxtest::UseOffscreenDesktop(KVX_SMALL_SCREENS);

using kvxtest::kLaptop;
using kvxtest::kNetbook;
using kvxtest::ScreenNamed;

QString Describe(const QRect& r) {
    return QStringLiteral("%1,%2 %3×%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

QString Describe(const QSize& s) {
    return QStringLiteral("%1×%2").arg(s.width()).arg(s.height());
}

// The smallest size the window's layouts give a widget, as Qt's layouts reckon it: a minimum size
// set on the widget wins over its hint, a dimension whose policy ignores the hint needs nothing,
// and a widget whose height follows its width needs the height for the width it has.
QSize SmallestSize(const QWidget& w) {
    const QSize hint = w.minimumSizeHint();
    const QSizePolicy policy = w.sizePolicy();
    int width = w.minimumWidth() > 0                                ? w.minimumWidth()
                : policy.horizontalPolicy() == QSizePolicy::Ignored ? 0
                                                                    : hint.width();
    int height = w.minimumHeight() > 0                             ? w.minimumHeight()
                 : policy.verticalPolicy() == QSizePolicy::Ignored ? 0
                 : w.hasHeightForWidth()                           ? w.heightForWidth(w.width())
                                                                   : hint.height();
    return QSize(width, height).boundedTo(w.maximumSize()).expandedTo(QSize(0, 0));
}

// Widgets that a user meets as one control: their inner parts are theirs to lay out.
bool IsOneControl(const QWidget& w) {
    if (qobject_cast<const QScrollArea*>(&w) != nullptr)
        return false;
    return qobject_cast<const QAbstractSpinBox*>(&w) != nullptr ||
           qobject_cast<const QComboBox*>(&w) != nullptr ||
           qobject_cast<const QAbstractScrollArea*>(&w) != nullptr ||
           qobject_cast<const QTabBar*>(&w) != nullptr;
}

// What is wrong with the widgets shown under root: each one smaller than its smallest size, or
// reaching out of the widget that holds it (a scroll area's sheet may, as far as it scrolls).
void FindFaults(QWidget& root, const QString& path, std::vector<QString>& faults) {
    for (QWidget* child : root.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!child->isVisible() || child->isWindow())
            continue;
        const QString where =
            path + u'/' +
            (child->objectName().isEmpty() ? QString::fromLatin1(child->metaObject()->className())
                                           : child->objectName());
        const QSize smallest = SmallestSize(*child);
        if (child->width() < smallest.width() || child->height() < smallest.height())
            faults.push_back(
                where +
                QStringLiteral(": %1, needs %2").arg(Describe(child->size()), Describe(smallest)));
        const bool sheet = qobject_cast<QScrollArea*>(root.parentWidget()) != nullptr &&
                           static_cast<QScrollArea*>(root.parentWidget())->widget() == child;
        if (!sheet && !root.rect().contains(child->geometry()))
            faults.push_back(where + QStringLiteral(": at %1, out of its holder's %2")
                                         .arg(Describe(child->geometry()), Describe(root.rect())));
        if (auto* area = qobject_cast<QScrollArea*>(child)) {
            if (area->widget() != nullptr && area->widget()->isVisible())
                FindFaults(*area->viewport(), where, faults);
        } else if (!IsOneControl(*child)) {
            FindFaults(*child, where, faults);
        }
    }
}

// The look a run of the tool starts with, from the user's settings file.
struct Look {
    const char* name;
    const char* language;
    bool dark;
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << look.name;
}

const Look kLooks[] = {
    {"LightRussian", "Russian", false},
    {"DarkRussian", "Russian", true},
    {"LightEnglish", "English", false},
    {"DarkEnglish", "English", true},
};

class SmallScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(kSmallScreens);
        ASSERT_NE(ScreenNamed(kNetbook), nullptr) << "the test's screens are missing";
        ASSERT_NE(ScreenNamed(kLaptop), nullptr);
        QFile shipped(QStringLiteral(KVX_LANGUAGE_DIR "/English.lng"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        folders.programDir.write(QStringLiteral("Language/English.lng"), shipped.readAll());
    }
    void WriteSettings(const QByteArray& bytes) const {
        folders.configDir.write(QStringLiteral("Ulmora/KVX7/Settings.ini"), bytes);
    }
    std::unique_ptr<TMainForm> Start() const {
        auto form = std::make_unique<TMainForm>();
        form->FormCreate();
        return form;
    }
    // Clicks the tab of a page, as a user does.
    static void ClickTab(QTabWidget& tabs, int index) {
        QTabBar* bar = tabs.tabBar();
        const QRect tab = bar->tabRect(index);
        ASSERT_TRUE(bar->rect().contains(tab.center()))
            << "the tab of " << tabs.widget(index)->objectName().toStdString() << " is out of view";
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, tab.center());
        ASSERT_EQ(tabs.currentIndex(), index);
        // A page shown for the first time settles through a chain of layout requests (a control
        // that took its texts or icons while hidden, its group, the page's sheet, the scroll
        // area), each posted by the one before. A person sees the page once they have all run:
        // the next paint comes after them.
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
    }

    // Opens every page of tabs whose tab is shown, nested pages too, and calls look with each.
    static void ForEachPage(QTabWidget& tabs, const std::function<void(QWidget&)>& look) {
        for (int i = 0; i < tabs.count(); ++i) {
            if (!tabs.isTabVisible(i))
                continue;
            ClickTab(tabs, i);
            QWidget& page = *tabs.widget(i);
            look(page);
            for (QTabWidget* inner : page.findChildren<QTabWidget*>()) {
                if (inner->isVisible())
                    ForEachPage(*inner, look);
            }
        }
    }

    kvxtest::AppFolders folders;
    kvxtest::StyleRestore styles;
};

class SmallScreenLookTest : public SmallScreenTest, public ::testing::WithParamInterface<Look> {};

TEST_P(SmallScreenLookTest, EveryControlOfEveryPageKeepsItsSizeAndItsPlace) {
    const Look look = GetParam();
    WriteSettings(QByteArray("[SETTINGS]\nLanguage=") + look.language +
                  "\nDarkTheme=" + (look.dark ? "1" : "0") + "\n");
    auto form = Start();
    if (QLatin1String(look.language) != QLatin1String("Russian")) {
        ASSERT_EQ(kvx::CurrentLanguage(), QLatin1String(look.language));
    }
    const auto checkPages = [&](const QString& where) {
        ForEachPage(*form->PageControl1, [&](QWidget& page) {
            std::vector<QString> faults;
            FindFaults(*form, QStringLiteral("MainForm"), faults);
            for (const QString& fault : faults)
                ADD_FAILURE() << page.objectName().toStdString() << ": " << fault.toStdString();
            const QString picture = QStringLiteral("small-screen/%1/%2/%3")
                                        .arg(QLatin1String(look.name), where, page.objectName());
            EXPECT_FALSE(kvxtest::SaveScreenshot(*form, picture).isEmpty());
        });
    };
    for (const char* screen : {kNetbook, kLaptop}) {
        SCOPED_TRACE(screen);
        kvxtest::MaximiseOn(*form, screen);
        // The window takes the work area, not more: a window manager honours its smallest size.
        const QSize minimum = form->minimumSize();
        EXPECT_TRUE(form->size().expandedTo(minimum) == form->size())
            << "smallest size " << Describe(minimum).toStdString() << " in "
            << Describe(form->size()).toStdString();
        checkPages(QLatin1String(screen));
    }
    // And as small as a user can make it.
    SCOPED_TRACE("smallest");
    form->showNormal();
    form->resize(1, 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->size() == form->minimumSize(); }));
    QCoreApplication::processEvents();
    checkPages(QStringLiteral("Smallest"));
}

// The pictures of the two pages a fitter uses most, on the netbook's screen: the settings page
// scrolled to its end, as the scroll bar takes a fitter there, and the common page. The laptop's
// pictures beside them.
TEST_F(SmallScreenTest, PicturesOfTheSettingsAndCommonPages) {
    auto form = Start();
    for (const char* screen : {kNetbook, kLaptop}) {
        SCOPED_TRACE(screen);
        kvxtest::MaximiseOn(*form, screen);
        const QString suffix = QLatin1String(screen) == QLatin1String(kNetbook)
                                   ? QString()
                                   : QStringLiteral("-1366x710");
        ClickTab(*form->PageControl1, form->PageControl1->indexOf(form->tsCommon));
        EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QStringLiteral("small-screen-common") + suffix)
                         .isEmpty());

        ClickTab(*form->PageControl1, form->PageControl1->indexOf(form->tsModem));
        auto* area = form->tsModem->findChild<QScrollArea*>();
        ASSERT_NE(area, nullptr);
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_TRUE(bar->isVisible()) << "the settings page fits: nothing to scroll";
        // Clicks on the groove under the handle, a page at a time, as far as it goes.
        const QPoint low(bar->width() / 2, bar->height() - bar->width() - 2);
        for (int clicks = 0; clicks < 20 && bar->value() < bar->maximum(); ++clicks)
            QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, low);
        EXPECT_EQ(bar->value(), bar->maximum());
        QCoreApplication::processEvents();
        // The page's last control is in view, whole.
        QWidget* last = form->findChild<QWidget*>(QStringLiteral("cbMSDFormatVersion"));
        ASSERT_NE(last, nullptr);
        const QRect shown(last->mapTo(area->viewport(), QPoint()), last->size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown)) << Describe(shown).toStdString();
        EXPECT_FALSE(
            kvxtest::SaveScreenshot(*form, QStringLiteral("small-screen-settings") + suffix)
                .isEmpty());
    }
}

// The window's first size, from the design or from the bounds the last run left in the settings
// file, fits the work area of the screen it opens on.
TEST_F(SmallScreenTest, TheFirstSizeFitsTheScreenItOpensOn) {
    const struct {
        const char* what;
        const char* bounds;  // the APPLICATION section, empty for none
        const char* screen;
    } cases[] = {
        {"no bounds: the design size on the netbook", "", kNetbook},
        {"bounds of the design size on the netbook", "Top=10\nLeft=10\nWidth=934\nHeight=773",
         kNetbook},
        {"bounds larger than the laptop's work area", "Top=20\nLeft=1060\nWidth=1500\nHeight=900",
         kLaptop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteSettings(QByteArray("[APPLICATION]\n") + c.bounds);
        auto form = Start();
        form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        const QRect work = ScreenNamed(c.screen)->availableGeometry();
        EXPECT_EQ(form->screen(), ScreenNamed(c.screen));
        EXPECT_TRUE(work.contains(form->frameGeometry()))
            << Describe(form->frameGeometry()).toStdString() << " in "
            << Describe(work).toStdString();
    }

    // Bounds that fit stay as they were.
    WriteSettings("[APPLICATION]\nTop=40\nLeft=1100\nWidth=900\nHeight=500\n");
    auto form = Start();
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_EQ(QRect(form->pos(), form->size()), QRect(1100, 40, 900, 500));
}

INSTANTIATE_TEST_SUITE_P(Looks, SmallScreenLookTest, ::testing::ValuesIn(kLooks),
                         [](const ::testing::TestParamInfo<Look>& param) {
                             return std::string(param.param.name);
                         });

}  // namespace
