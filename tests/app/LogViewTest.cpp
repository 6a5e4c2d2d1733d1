// The log page: the tool's own lines and the unit's log stream from the emulated unit's log port.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <random>

#include "app/MainForm.h"
#include "app/StatusPanels.h"
#include "emulator/Emulator.h"
#include "support/Screenshot.h"
#include "support/WindowClicks.h"
#include "support/WindowTest.h"
#include "support/Worker.h"
#include "ui/TextViewLines.h"

using namespace std::chrono_literals;
using kvxtest::PumpUntil;

namespace {

QStringList ViewLines(const QPlainTextEdit& view) {
    return kvx::ViewTextLines(view);
}

// The text of the line at the top of the view.
QString TopLine(const QPlainTextEdit& view) {
    return view.cursorForPosition(QPoint(2, 2)).block().text();
}

class LogViewTest : public kvxtest::WindowTest {
protected:
    // Opens the log port on the emulated unit.
    void OpenLogPort() {
        ASSERT_TRUE(
            TMainForm::OpenSerialPort(*form->ComPort2, QString::fromStdString(emu.LogPortPath())));
    }
    // Sends bytes on the log port and waits until the view has taken them.
    void Stream(const std::string& bytes) {
        emu.WriteLogRaw(bytes);
        ASSERT_TRUE(PumpUntil([&] { return emu.WaitUntilSent(0ms); }, 60s));
        PumpUntil([&] { return form->ComPort2->bytesAvailable() == 0; }, 2s);
        QTest::qWait(10);
        form->FlushLogLines();
    }

    kvxemu::Emulator emu;
};

TEST_F(LogViewTest, KeepsTheNewest2000Lines) {
    for (int i = 1; i <= 2001; ++i)
        form->Log(QStringLiteral("line %1").arg(i));
    const QStringList lines = ViewLines(*form->mmoLog);
    ASSERT_EQ(lines.size(), 2000);
    EXPECT_EQ(lines.front(), QStringLiteral("line 2"));
    EXPECT_EQ(lines.back(), QStringLiteral("line 2001"));
    // Nothing is kept for an undo: the lines that went would stay in memory with it, every line
    // of a unit that logs for hours.
    EXPECT_EQ(form->mmoLog->document()->availableUndoSteps(), 0);
}

TEST_F(LogViewTest, LinesFromAWorkerAppearInOrder) {
    kvxtest::RunWorker([&] {
        for (int i = 0; i < 50; ++i)
            form->Log(QStringLiteral("w%1").arg(i));
    });
    const QStringList lines = ViewLines(*form->mmoLog);
    ASSERT_EQ(lines.size(), 50);
    EXPECT_EQ(lines[49], QStringLiteral("w49"));
}

TEST_F(LogViewTest, UnitLogStreamLineRules) {
    OpenLogPort();
    Stream("A\r\nB\n\n");
    Stream(std::string("c\x01\x08") + std::string(1, '\0') + "\x1b\tD\n");
    Stream(std::string(5000, 'x') + "\nwhole\n");
    const QStringList lines = ViewLines(*form->mmoLog);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QStringLiteral("A"));
    EXPECT_EQ(lines[1], QStringLiteral("B"));
    EXPECT_EQ(lines[2], QStringLiteral("c\tD"));
    EXPECT_EQ(lines[3], QString(4092, u'x') + QStringLiteral("..."));
    EXPECT_EQ(lines[4], QStringLiteral("whole"));
}

TEST_F(LogViewTest, PausedUnitLinesAreLostButOwnLinesStillAppear) {
    OpenLogPort();
    form->chkLogPause->click();
    Stream("unit while paused\n");
    form->Log(QStringLiteral("own line"));
    form->chkLogPause->click();
    Stream("unit after\n");
    EXPECT_EQ(ViewLines(*form->mmoLog), (QStringList{"own line", "unit after"}));
}

TEST_F(LogViewTest, WithoutAutoscrollTheViewStaysWhereTheUserScrolled) {
    TMainForm& w = *form;
    w.show();
    for (int i = 0; i < 500; ++i)
        w.Log(QStringLiteral("line %1").arg(i));
    QScrollBar* bar = w.mmoLog->verticalScrollBar();
    EXPECT_EQ(bar->value(), bar->maximum());  // autoscroll follows new lines

    // Switching autoscroll off jumps to the end once, from wherever the view stood.
    bar->setValue(0);
    w.chkLogAutoscroll->click();
    ASSERT_FALSE(w.FLogAutoscroll);
    EXPECT_EQ(bar->value(), bar->maximum());
    bar->setValue(100);
    const QString top = TopLine(*w.mmoLog);
    for (int i = 500; i < 700; ++i)
        w.Log(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(TopLine(*w.mmoLog), top);

    // Also when the oldest lines go: the lines in view stay in view.
    for (int i = 700; i < 2050; ++i)
        w.Log(QStringLiteral("line %1").arg(i));
    EXPECT_EQ(TopLine(*w.mmoLog), top);
}

TEST_F(LogViewTest, NewLinesNeverMoveTheViewSideways) {
    OpenLogPort();
    TMainForm& w = *form;
    // A small window: the long line is many times wider than the view.
    w.resize(640, 480);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    const auto openPage = [&](QWidget* page) {
        kvxtest::OpenPage(*w.PageControl1, page);
        ASSERT_EQ(w.PageControl1->currentWidget(), page);
        QApplication::processEvents();
    };
    QScrollBar* across = w.mmoLog->horizontalScrollBar();
    QScrollBar* down = w.mmoLog->verticalScrollBar();
    const QString longLine = QStringLiteral("Write failed: ") + QString(400, u'x');
    struct Case {
        const char* name;
        bool fromUnit;       // else the tool's own lines
        bool follow;         // autoscroll
        bool movedSideways;  // the user scrolled to the right before the lines came
        bool elsewhere;      // the fitter was on another page while the lines came
    };
    for (const Case& c :
         {Case{"own lines, following", false, true, false, false},
          Case{"unit lines, following", true, true, false, false},
          Case{"own lines, following, another page", false, true, false, true},
          Case{"unit lines, following, another page", true, true, false, true},
          Case{"own lines, not following, another page", false, false, false, true},
          Case{"unit lines, not following, another page", true, false, false, true},
          Case{"own lines, scrolled sideways", false, true, true, false},
          Case{"unit lines, scrolled sideways, another page", true, true, true, true}}) {
        SCOPED_TRACE(c.name);
        openPage(w.tsLog);
        w.btnClearLog->click();
        if (w.chkLogAutoscroll->isChecked() != c.follow)
            w.chkLogAutoscroll->click();
        for (int i = 0; i < 60; ++i)
            w.Log(QStringLiteral("before %1 ").arg(i) + QString(200, u'-'));
        QApplication::processEvents();
        ASSERT_EQ(across->value(), 0);
        if (c.movedSideways) {
            kvxtest::ClickGroove(*across, true);
            ASSERT_GT(across->value(), 0);
        }
        if (!c.follow) {
            kvxtest::ClickGroove(*down, false);
            ASSERT_LT(down->value(), down->maximum());
        }
        const int left = across->value();
        const int top = down->value();
        if (c.elsewhere)
            openPage(w.tsCommon);
        const auto add = [&](const QString& line) {
            if (c.fromUnit)
                Stream(line.toStdString() + "\n");
            else
                w.LogError(line);
        };
        add(longLine);
        for (int i = 0; i < 3; ++i)
            add(QStringLiteral("short %1").arg(i));
        if (c.elsewhere)
            openPage(w.tsLog);
        QApplication::processEvents();
        EXPECT_EQ(across->value(), left);
        EXPECT_EQ(down->value(), c.follow ? down->maximum() : top);
        EXPECT_EQ(ViewLines(*w.mmoLog).back(), QStringLiteral("short 2"));
    }

    // What the fitter sees on coming back to the log after a long error: the short lines, from
    // their start.
    openPage(w.tsLog);
    w.btnClearLog->click();
    if (!w.chkLogAutoscroll->isChecked())
        w.chkLogAutoscroll->click();
    openPage(w.tsCommon);
    for (const char* line : {"Connected", "Reading configuration"})
        w.Log(QString::fromLatin1(line));
    w.LogError(longLine);
    openPage(w.tsLog);
    EXPECT_EQ(across->value(), 0);
    w.Log(QStringLiteral("Disconnected"));
    QApplication::processEvents();
    EXPECT_EQ(across->value(), 0);
    EXPECT_FALSE(kvxtest::SaveScreenshot(w, QStringLiteral("log-after-long-line")).isEmpty());
}

TEST(LogFileDialog, AllFilesMeansEveryName) {
    kvx::TFileDialog dialog(kvx::TFileDialog::Save);
    const struct {
        const char* filter;
        const char* qt;
    } cases[] = {
        {"Log (*.txt)|*.txt|All files (*.*)|*.*", "Log (*.txt);;All files (*)"},
        {"All|*.*", "All (*)"},
        {"Text (*.txt;*.*)|*.txt;*.*", "Text (*.txt;*)"},
        {"Archives (*.*.gz)|*.*.gz", "Archives (*.*.gz)"},
    };
    for (const auto& c : cases) {
        dialog.Filter = QString::fromUtf8(c.filter);
        EXPECT_EQ(dialog.QtFilter(), QString::fromUtf8(c.qt)) << c.filter;
    }
}

TEST_F(LogViewTest, OnlyTheFirstErrorReachesTheStatusBar) {
    form->LogError(QStringLiteral("first"));
    form->LogError(QStringLiteral("second"));
    EXPECT_EQ(form->StatusBar1->panelText(4), QStringLiteral("first"));
    EXPECT_EQ(ViewLines(*form->mmoLog), (QStringList{"first", "second"}));
}

TEST_F(LogViewTest, BadInputOnTheLogPortChangesOnlyTheView) {
    OpenLogPort();
    std::mt19937 random(3);
    std::string noise(2 * 1024 * 1024, '\0');
    for (char& c : noise)
        c = static_cast<char>(random());
    Stream(noise);
    Stream(std::string(1024 * 1024, '\0'));
    Stream(std::string(1024 * 1024, 'L') + "\n");
    Stream("still fine\n");
    EXPECT_LE(form->mmoLog->document()->blockCount(), 2000);
    EXPECT_EQ(ViewLines(*form->mmoLog).back(), QStringLiteral("still fine"));
    EXPECT_FALSE(form->FUILocked);
}

TEST_F(LogViewTest, ClearAlsoDropsLinesNotDrawnYet) {
    OpenLogPort();
    emu.WriteLog("before clear");
    ASSERT_TRUE(PumpUntil([&] { return !form->FPendingLogLines.isEmpty(); }));
    form->btnClearLog->click();
    // Lines reach the view in their order: one written after the clear shows when the earlier
    // one would have.
    emu.WriteLog("after clear");
    ASSERT_TRUE(PumpUntil(
        [&] { return form->mmoLog->toPlainText().contains(QStringLiteral("after clear")); }));
    EXPECT_FALSE(form->mmoLog->toPlainText().contains(QStringLiteral("before clear")));
}

TEST_F(LogViewTest, SavingTheLog) {
    form->Log(QStringLiteral("первая"));
    form->Log(QStringLiteral("second") + QChar(0xA0) + QStringLiteral("line"));

    QString proposed;
    const QString target = folders.programDir.file(QStringLiteral("saved.txt"));
    form->SaveDialog1.Responder = [&](kvx::TFileDialog& d) {
        proposed = d.FileName;
        d.FileName = target;
        return true;
    };
    form->btnSaveLog->click();
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^Log_\\d{8}_\\d{6}\\.txt$")).match(proposed).hasMatch());
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // A no-break space from the unit is saved as one, not as a blank.
    EXPECT_EQ(QString::fromUtf8(saved.readAll()),
              QStringLiteral("первая\nsecond") + QChar(0xA0) + QStringLiteral("line\n"));

    // A folder that cannot be written: an error box, and the view keeps its lines.
    QString boxText;
    const QObject scope;  // a box that never comes leaves no call behind on freed locals
    QTimer::singleShot(50, &scope, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxText = box->text();
            box->reject();
        }
    });
    form->SaveDialog1.Responder = [&](kvx::TFileDialog& d) {
        d.FileName = folders.programDir.path() + QStringLiteral("/missing/folder/log.txt");
        return true;
    };
    form->btnSaveLog->click();
    EXPECT_TRUE(boxText.contains(QStringLiteral("missing/folder"))) << boxText.toStdString();
    EXPECT_EQ(
        ViewLines(*form->mmoLog),
        (QStringList{"первая", QStringLiteral("second") + QChar(0xA0) + QStringLiteral("line")}));
}

}  // namespace
