// Pictures of the database group and the database viewer with sample rows, light and dark.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include "SampleVehicles.h"
#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "support/StyleRestore.h"
#include "ui/Styles.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/ViewDataBase.h"

namespace {

// Each test runs twice: the bool parameter is false for the light style and true for the dark one.
class VehicleDbScreenshotTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The settings file is written before FormCreate so that the dark theme is already set
        // when the form reads its settings at creation.
        if (GetParam())
            folders.configDir.write(QStringLiteral("Ulmora/KVX7/Settings.ini"),
                                    "[SETTINGS]\nDarkTheme=1\n");
        form = std::make_unique<TMainForm>();
        form->FormCreate();
        // The active style name must be "Carbon" exactly in the dark run, so a screenshot can
        // never be taken in the wrong style.
        ASSERT_EQ(kvx::ActiveStyleName() == QStringLiteral("Carbon"), GetParam());
    }
    // For example, Name("database-group") gives "database-group-dark" in the dark run and
    // "database-group" in the light run.
    QString Name(const char* base) const {
        return QLatin1String(base) + (GetParam() ? QStringLiteral("-dark") : QString());
    }

    // Declared before form, so the folders and the style restore are built before the form and
    // destroyed after it.
    kvxtest::AppFolders folders;
    kvxtest::StyleRestore restore;
    std::unique_ptr<TMainForm> form;
};

TEST_P(VehicleDbScreenshotTest, DatabaseGroup) {
    form->PageControl1->setCurrentWidget(form->tsModem);
    form->edtIMEI->setText(QStringLiteral("861234567890123"));
    form->edtICCID->setText(QStringLiteral("8970101234567890123"));
    form->edtIMSI->setText(QStringLiteral("250011234567890"));
    form->FVehicleDb.edtVehicleBrand->setText(QStringLiteral("Lada"));
    form->FVehicleDb.edtVehicleModel->setText(QStringLiteral("Vesta"));
    form->FVehicleDb.cbVehicleColor->setCurrentIndex(0);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    EXPECT_FALSE(kvxtest::SaveScreenshot(*form, Name("database-group")).isEmpty());
}

TEST_P(VehicleDbScreenshotTest, DatabaseViewer) {
    // The newest sample lies one minute in the past, so every row is older than the moment of
    // listing.
    const QDateTime newest = QDateTime::currentDateTime().addSecs(-60);
    kvxtest::WriteSampleDatabase(kvx::DatabaseFilePath(),
                                 kvxtest::SampleVehicles(40, newest, 1800, 7));
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // The range runs from two days before the newest row to one minute after it, which is about
    // now.
    kvx::ViewerDateRange range{newest.addDays(-2), newest.addSecs(60)};
    TViewDataBase viewer(form.get(), range);
    viewer.ApplyLanguage();
    viewer.btnViewDataClick();
    // Row 2 is selected only after more than 20 rows have been listed.
    ASSERT_GT(viewer.ListView1->topLevelItemCount(), 20);
    viewer.ListView1->setCurrentItem(viewer.ListView1->topLevelItem(2));
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    EXPECT_FALSE(kvxtest::SaveScreenshot(viewer, Name("database-viewer")).isEmpty());
}

// The two runs are named "Light" and "Dark" by their parameter.
INSTANTIATE_TEST_SUITE_P(Styles, VehicleDbScreenshotTest, ::testing::Values(false, true),
                         [](const auto& style) { return style.param ? "Dark" : "Light"; });

}  // namespace
