// Pictures of the settings dialog and of the main window under the dark style, and the check
// that the dark style leaves nothing unreadable in the window.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>

#include "WidgetTestSupport.h"
#include "app/MainForm.h"
#include "services/ServiceLogPane.h"
#include "support/AppFolders.h"
#include "support/Screenshot.h"
#include "ui/SettingsDialog.h"
#include "ui/Styles.h"

namespace {

using kvxtest::ContrastRatio;
using kvxtest::Luminance;

class SettingsScreenshotTest : public ::testing::Test {
protected:
    void WriteEnglish() {
        folders.programDir.write(QStringLiteral("Language/English.lng"),
                                 "\xEF\xBB\xBF[English]\nLanguage=English\n");
    }

    // Shows the settings dialog over the window, lets check look at it, and cancels it.
    static void WithDialog(TMainForm& window, const std::function<void(TfrmSettingsDlg&)>& check) {
        kvx::TSettings settings = window.FSettings;
        kvxtest::ModalWatcher<TfrmSettingsDlg> watcher([&](TfrmSettingsDlg& dialog) {
            check(dialog);
            dialog.reject();
        });
        ShowSettingsDialog(&window, settings);
        EXPECT_TRUE(watcher.seen());
    }

    // Share of the picture that is light: text glyphs and small icons only, never a light area.
    static double LightShare(const QImage& image) {
        qint64 light = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                if (Luminance(QColor(image.pixel(x, y))) > 0.5)
                    ++light;
            }
        }
        return double(light) / (double(image.width()) * image.height());
    }

    kvxtest::AppFolders folders;
    kvxtest::StyleRestore restore;
};

TEST_F(SettingsScreenshotTest, SettingsDialog) {
    WriteEnglish();
    TMainForm window;
    window.FormCreate();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    WithDialog(window, [](TfrmSettingsDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_FALSE(kvxtest::SaveScreenshot(dialog, QStringLiteral("settings-dialog")).isEmpty());
    });
}

TEST_F(SettingsScreenshotTest, MainWindowAndSettingsDialogInTheDarkStyle) {
    WriteEnglish();
    folders.configDir.write(QStringLiteral("Ulmora/KVX7/Settings.ini"),
                            "[SETTINGS]\nDarkTheme=1\n");
    TMainForm window;
    window.FormCreate();
    ASSERT_EQ(kvx::ActiveStyleName(), QStringLiteral("Carbon"));
    window.reUpdateLog->append(QStringLiteral("Программа запущена."));
    window.reUpdateLog->setTextColor(window.FBlueColor);
    window.reUpdateLog->append(QStringLiteral("Устройство не подключено."));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Every control, on every page, shows light text on a dark ground.
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        SCOPED_TRACE(widget->objectName().toStdString() + " " + widget->metaObject()->className());
        // The palette answers in the widget's own colour group: disabled ones are greyed.
        const QPalette palette = widget->palette();
        EXPECT_LT(Luminance(palette.color(widget->backgroundRole())), 0.06);
        EXPECT_GE(ContrastRatio(palette.color(widget->foregroundRole()),
                                palette.color(widget->backgroundRole())),
                  widget->isEnabled() ? 4.5 : 3.0);
    }
    const QImage shot = window.grab().toImage();
    EXPECT_LT(LightShare(shot), 0.05);
    EXPECT_FALSE(kvxtest::SaveScreenshot(window, QStringLiteral("main-window-dark")).isEmpty());

    WithDialog(window, [&](TfrmSettingsDlg& dialog) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        EXPECT_TRUE(dialog.chkDarkTheme->isChecked());
        EXPECT_LT(LightShare(dialog.grab().toImage()), 0.08);
        EXPECT_FALSE(
            kvxtest::SaveScreenshot(dialog, QStringLiteral("settings-dialog-dark")).isEmpty());
    });
}

// All eight flags side by side, as the dialog's picture shows them.
TEST_F(SettingsScreenshotTest, Flags) {
    QLabel sheet;
    QPixmap pixmap(8 * 65 + 8, 55);
    pixmap.fill(Qt::white);
    {
        QPainter painter(&pixmap);
        int x = 8;
        for (const char* name : kvx::kFlagNames) {
            QIcon(QStringLiteral(":/flags/%1.svg").arg(QLatin1String(name)))
                .paint(&painter, QRect(x, 4, TfrmSettingsDlg::kFlagSize.width(),
                                       TfrmSettingsDlg::kFlagSize.height()));
            x += 65;
        }
    }
    sheet.setPixmap(pixmap);
    sheet.resize(pixmap.size());
    EXPECT_FALSE(kvxtest::SaveScreenshot(sheet, QStringLiteral("settings-flags")).isEmpty());
}

}  // namespace
