#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>

#include "app/MainForm.h"
#include "app/StatusHints.h"
#include "app/StatusPanels.h"
#include "services/ServiceLogPane.h"
#include "support/Screenshot.h"
#include "support/WindowTest.h"

namespace {

TEST(StatusBar, PanelAt) {
    const std::vector<int> widths{28, 70, 70, 60, 500, 0};
    const std::pair<int, int> cases[] = {{0, 0},   {27, 0},  {28, 1},  {97, 1},  {98, 2},  {168, 3},
                                         {227, 3}, {228, 4}, {727, 4}, {728, 5}, {5000, 5}};
    for (const auto& [x, panel] : cases)
        EXPECT_EQ(kvx::GetStatusPanelAt(widths, x), panel) << x;
}

TEST(StatusBar, Hints) {
    kvx::TStatusHintInputs in;
    EXPECT_EQ(kvx::StatusPanelHint(0, in), QStringLiteral("Отключено"));
    for (int panel : {1, 2, 3, 4, 5})
        EXPECT_TRUE(kvx::StatusPanelHint(panel, in).isEmpty());

    in.connected = true;
    in.deviceName = QStringLiteral("KVX7");
    in.serialNumber = 1234;
    in.port.Port1 = {1,
                     0,
                     true,
                     QStringLiteral("ttyACM0"),
                     QStringLiteral("KVX7 (ttyACM0)"),
                     QStringLiteral("USB\\VID_C251&PID_1C05&MI_00\\1")};
    in.port.Properties = QStringLiteral("Device Manufacturer: Ulmora\r\nProvider Name: cdc_acm");
    in.devState = kvx::TSTATE_BOOT;
    EXPECT_EQ(kvx::StatusPanelHint(0, in),
              QStringLiteral("Подключено к: KVX7\nСерийный номер: 0000001234\nПорт: ttyACM0"));
    EXPECT_EQ(
        kvx::StatusPanelHint(1, in),
        QStringLiteral("Порт терминала: ttyACM0\nKVX7 (ttyACM0)\nUSB\\VID_C251&PID_1C05&MI_00\\1\n"
                       "Device Manufacturer: Ulmora\nProvider Name: cdc_acm"));
    EXPECT_TRUE(kvx::StatusPanelHint(2, in).isEmpty());  // no log port
    EXPECT_EQ(kvx::StatusPanelHint(3, in),
              QStringLiteral("Устройство находится в режиме загрузчика..."));
    in.devState = kvx::TSTATE_UNKNOWN;
    EXPECT_EQ(kvx::StatusPanelHint(3, in),
              QStringLiteral("Устройство находится в неизвестном режиме..."));
}

class StatusBarWindowTest : public kvxtest::WindowTest {};

TEST_F(StatusBarWindowTest, HintChangesOnlyWhenThePointerCrossesIntoAnotherPanel) {
    TMainForm& w = *form;
    w.StatusBar1MouseMove(5, 5);
    EXPECT_EQ(w.FSBPanelUnderCursor, 0);
    EXPECT_EQ(w.StatusBar1->toolTip(), QStringLiteral("Отключено"));
    w.StatusBar1->setToolTip(QStringLiteral("kept"));
    w.StatusBar1MouseMove(20, 5);  // same panel: nothing happens
    EXPECT_EQ(w.StatusBar1->toolTip(), QStringLiteral("kept"));
    // Panel 1 is empty and has no width while disconnected; give it some to point at.
    w.StatusBar1->setPanelWidth(1, 40);
    w.StatusBar1MouseMove(w.StatusBar1->panelWidth(0) + 10, 5);  // panel 1, not connected: no hint
    EXPECT_EQ(w.FSBPanelUnderCursor, 1);
    EXPECT_TRUE(w.StatusBar1->toolTip().isEmpty());
}

TEST_F(StatusBarWindowTest, MessagePanelFillsTheBar) {
    TMainForm& w = *form;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    const auto others = [&] {
        int sum = 0;
        for (int i = 0; i < w.StatusBar1->panelCount(); ++i)
            if (i != 4)
                sum += w.StatusBar1->panelWidth(i);
        return sum;
    };
    w.resize(1200, 900);
    QTest::qWait(20);
    EXPECT_EQ(w.StatusBar1->panelWidth(4), w.StatusBar1->width() - others());
    // A bar narrower than the other panels leaves the message panel no room, not less.
    w.StatusBar1->setPanelWidth(3, 5000);
    w.StatusBar1Resize();
    EXPECT_EQ(w.StatusBar1->panelWidth(4), 0);
}

TEST_F(StatusBarWindowTest, ServiceLogPaneMenu) {
    TMainForm& w = *form;
    w.reUpdateLog->append(QStringLiteral("<b style='color:#0000ff'>Готово</b>"));
    const QString target = folders.programDir.file(QStringLiteral("pane.rtf"));
    QString proposed;
    w.SaveDialog1.Responder = [&](kvx::TFileDialog& d) {
        proposed = d.FileName;
        d.FileName = target;
        return true;
    };

    // While the interface is locked neither item does anything.
    w.FUILocked = true;
    w.miReSaveToFile->trigger();
    w.miReClear->trigger();
    EXPECT_TRUE(proposed.isEmpty());
    EXPECT_FALSE(w.reUpdateLog->toPlainText().isEmpty());

    w.FUILocked = false;
    w.miReSaveToFile->trigger();
    EXPECT_TRUE(proposed.startsWith(QStringLiteral("Log_")) &&
                proposed.endsWith(QStringLiteral(".rtf")));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray rtf = saved.readAll();
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    EXPECT_TRUE(rtf.contains("\\red0\\green0\\blue255"));
    w.miReClear->trigger();
    EXPECT_TRUE(w.reUpdateLog->toPlainText().isEmpty());
}

TEST_F(StatusBarWindowTest, CtrlAAndCtrlCInTheLogView) {
    TMainForm& w = *form;
    w.Log(QStringLiteral("one"));
    w.Log(QStringLiteral("two"));
    QTest::keyRelease(w.mmoLog, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.mmoLog->textCursor().selectedText(), QStringLiteral("one\u2029two"));
}

TEST_F(StatusBarWindowTest, LogPageScreenshot) {
    TMainForm& w = *form;
    w.resize(934, 773);
    w.show();
    w.PageControl1->setCurrentWidget(w.tsLog);
    for (const char* line : {"Программа запущена.", "Подключено к KVX7 (ttyACM0)",
                             "GNSS: fix 3D, 11 satellites", "MODEM: registered, RSSI -71 dBm"})
        w.Log(QString::fromUtf8(line));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_FALSE(kvxtest::SaveScreenshot(w, QStringLiteral("log-page")).isEmpty());
}

}  // namespace
