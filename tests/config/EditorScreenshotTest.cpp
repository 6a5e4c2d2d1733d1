// Pictures of the editor's pages with a configuration shown, light and dark, and of each hidden
// page rendered off its tab, under the build folder's screenshots/.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QTabWidget>
#include <QTest>

#include "config/ConfigValues.h"
#include "config/ParamTable.h"
#include "support/PageInView.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "support/WindowTest.h"
#include "ui/Styles.h"

namespace {

// Each test shows the fixture's form, loads the same record through ShowFittedUnit and photographs
// pages; the styles member is held for the whole test, across the switch to the dark style.
class EditorScreenshotTest : public kvxtest::WindowTest {
protected:
    // Starts from the built-in defaults, so every field not set here shows its reset value. The
    // unit ID 4000000123 lies above 2147483647 and so needs the unsigned 32-bit box, and 1 | 4
    // sets two separate bits of the storage type at once.
    void ShowFittedUnit() {
        kvx::TConfigData c;
        kvx::SetDefaultConfig(c);
        kvx::StrToVin(c.vehicle_vin, u"XTA21099012345678");
        c.vehicle_type = 4;
        c.vehicle_propulsion_storage_type = 1 | 4;
        c.unit_rollover_enable = 1;
        c.unit_rollover_angle = 60;
        c.unit_mount_position = 9;
        c.unit_id = 4000000123U;
        // An ASSERT in a void helper only returns from the helper, so the calling test goes on
        // with whatever the form shows.
        ASSERT_TRUE(form->ConfigToControls(c));
    }

    // Every label and check box on the page gets the width its text needs.
    static void ExpectNothingClipped(QWidget* page) {
        // Hidden, empty and word-wrapped labels are skipped, because a wrapped label may break its
        // text into lines and be narrower than its one-line hint.
        for (QLabel* label : page->findChildren<QLabel*>()) {
            if (label->isVisibleTo(page) && !label->text().isEmpty() && !label->wordWrap()) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width())
                    << label->text().toStdString();
            }
        }
        // QAbstractButton takes in the check boxes as well as any push buttons on the page.
        for (QAbstractButton* button : page->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(page) && !button->text().isEmpty()) {
                EXPECT_GE(button->width(), button->minimumSizeHint().width())
                    << button->text().toStdString();
            }
        }
    }

    // For each page: make it the current tab, wait 20 ms so layout and painting can run, check for
    // clipping, then save the whole form under the page name plus `suffix`. An empty result from
    // SaveScreenshot fails the test.
    void Shoot(const QString& suffix) {
        const struct {
            QWidget* page;
            const char* name;
        } pages[] = {{form->tsModem, "page-modem"},
                     {form->tsERAAccidentRegLite, "page-rollover"},
                     {form->tsOrientation, "page-orientation"}};
        for (const auto& p : pages) {
            form->PageControl1->setCurrentWidget(p.page);
            QTest::qWait(20);
            ExpectNothingClipped(p.page);
            EXPECT_FALSE(kvxtest::SaveScreenshot(*form, QLatin1String(p.name) + suffix).isEmpty());
        }
    }

    // Declared in the fixture, so it lives as long as the test, including the dark-style switch.
    kvxtest::StyleRestore styles;
};

TEST_F(EditorScreenshotTest, VisiblePagesLightAndDark) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ShowFittedUnit();
    Shoot(QString());
    // The setting and the applied style are both changed, so the form and the application agree on
    // the dark theme before the second set of pictures.
    form->FSettings.DarkTheme = true;
    ASSERT_TRUE(kvx::ApplyStyle(QLatin1String(kvx::kDarkStyleName)));
    // Runs the orientation handler again after the style change, then waits 50 ms before the dark
    // pictures are taken.
    form->cbOrientationChange();
    QTest::qWait(50);
    Shoot(QStringLiteral("-dark"));
}

// These pages have hidden tabs, so they are brought into view one at a time and saved on their own
// rather than as the whole form.
TEST_F(EditorScreenshotTest, HiddenPagesOffTheirTabs) {
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    ShowFittedUnit();
    const struct {
        QWidget* page;
        const char* name;
    } pages[] = {
        {form->tsERACommon, "tsERACommon"},
        {form->tsERAAccidentReg, "tsERAAccidentReg"},
        {form->tsERAMSD, "tsERAMSD"},
        {form->tsERASMS, "tsERASMS"},
        {form->tsERATestAndService, "tsERATestAndService"},
        {form->tsERAGNSS, "tsERAGNSS"},
        {form->tsSound, "tsSound"},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.name);
        // A const local of the loop body, so it lives only for this iteration and each page is in
        // view by itself while it is checked and saved.
        const kvxtest::PageInView inView(p.page);
        QTest::qWait(20);
        ExpectNothingClipped(p.page);
        EXPECT_FALSE(
            kvxtest::SaveScreenshot(*p.page, QStringLiteral("hidden-") + QLatin1String(p.name))
                .isEmpty());
    }
}

}  // namespace
