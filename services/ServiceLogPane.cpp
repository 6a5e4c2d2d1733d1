#include "services/ServiceLogPane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimerEvent>
#include <algorithm>

namespace kvx {

ServiceLogView::ServiceLogView(QWidget* parent) : QTextEdit(parent) {}

void ServiceLogView::AddLine(const QString& text, const QColor& colour) {
    FWaiting.push_back({text, colour});
    if (FBatchTimer.isActive())
        return;
    // The first line after a quiet spell goes in at the next turn of the event loop; the lines
    // that follow it wait for the next frame.
    const qint64 since = FSinceFlush.isValid() ? FSinceFlush.elapsed() : kFrameMs;
    FBatchTimer.start(static_cast<int>(std::max<qint64>(0, kFrameMs - since)), this);
}

void ServiceLogView::AddLine(const TPaneLine& line, const QColor& accent) {
    AddLine(line.text, line.colour == TPaneLine::Red ? kPaneRed : accent);
}

void ServiceLogView::ScrollToEnd() {
    if (FWaiting.empty()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    FScrollWaiting = true;
}

void ServiceLogView::ClearLines() {
    FWaiting.clear();
    FScrollWaiting = false;
    FBatchTimer.stop();
    clear();
}

void ServiceLogView::FlushLines() {
    FBatchTimer.stop();
    FSinceFlush.start();
    if (!FWaiting.empty()) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        bool first = document()->isEmpty();
        if (first) {
            // Left to right spares the layout a search of every new line for its direction;
            // the lines that follow take the first one's block format.
            QTextBlockFormat block = cursor.blockFormat();
            block.setLayoutDirection(Qt::LeftToRight);
            cursor.setBlockFormat(block);
        }
        QTextCharFormat format;
        format.setFontWeight(QFont::Bold);
        for (const TLine& line : FWaiting) {
            format.setForeground(line.colour);
            cursor.insertText(first ? line.text : QChar::ParagraphSeparator + line.text, format);
            first = false;
        }
        cursor.endEditBlock();
        FWaiting.clear();
    }
    if (FScrollWaiting) {
        FScrollWaiting = false;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

void ServiceLogView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == FBatchTimer.timerId()) {
        FlushLines();
        return;
    }
    QTextEdit::timerEvent(event);
}

}  // namespace kvx
