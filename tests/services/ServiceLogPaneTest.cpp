// The service log pane's batches: what arrives between two frames goes in as one change.
#include <gtest/gtest.h>

#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "services/ServiceLogPane.h"
#include "support/Worker.h"
#include "ui/FrameClock.h"

namespace {

using kvx::ServiceLogView;
using kvxtest::PumpUntil;

const QColor kAccent(0, 0, 255);

TEST(ServiceLogView, LinesOfOneTurnGoInAsOneChangeAndShowTheLast) {
    kvx::FrameClock frames;
    ServiceLogView pane(frames);
    pane.resize(300, 100);
    pane.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&pane));
    int changes = 0;
    QObject::connect(pane.document(), &QTextDocument::contentsChange, [&] { ++changes; });

    pane.AddLine(kvx::TPaneLine{QStringLiteral("heading:"), kvx::TPaneLine::Accent}, kAccent);
    for (int n = 1; n <= 200; ++n) {
        pane.AddLine(QStringLiteral("  - %1").arg(n), kvx::kPaneRed);
        pane.ScrollToEnd();
    }
    EXPECT_EQ(pane.document()->blockCount(), 1);  // nothing in before the batch
    ASSERT_TRUE(PumpUntil([&] { return pane.WaitingLines() == 0; }));

    EXPECT_EQ(changes, 1);
    EXPECT_GT(pane.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(pane.verticalScrollBar()->value(), pane.verticalScrollBar()->maximum());
    ASSERT_EQ(pane.document()->blockCount(), 201);
    // Every line keeps its text, its order, its colour and the bold weight.
    QTextBlock block = pane.document()->firstBlock();
    for (int n = 0; n <= 200; ++n, block = block.next()) {
        const QTextCharFormat format = block.begin().fragment().charFormat();
        EXPECT_EQ(block.text(),
                  n == 0 ? QStringLiteral("heading:") : QStringLiteral("  - %1").arg(n));
        EXPECT_EQ(format.foreground().color(), n == 0 ? kAccent : kvx::kPaneRed);
        EXPECT_EQ(format.fontWeight(), QFont::Bold);
    }
}

// A clear that comes while lines wait drops them with what the pane shows.
TEST(ServiceLogView, ClearDropsTheWaitingLines) {
    kvx::FrameClock frames;
    ServiceLogView pane(frames);
    pane.AddLine(QStringLiteral("shown"), kAccent);
    pane.FlushLines();
    pane.AddLine(QStringLiteral("waiting"), kAccent);
    pane.ScrollToEnd();
    pane.ClearLines();
    pane.AddLine(QStringLiteral("failed!"), kvx::kPaneRed);
    ASSERT_TRUE(PumpUntil([&] { return pane.WaitingLines() == 0; }));
    EXPECT_EQ(pane.toPlainText(), QStringLiteral("failed!"));
}

}  // namespace
