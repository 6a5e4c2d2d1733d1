/*
 * Queues added lines and writes them into the document when the frame clock fires. FlushLines is
 * registered with the clock in the constructor. AddLine and ScrollToEnd only record work and
 * request a frame. FlushLines does the one-block insert and then the deferred scroll.
 */
#include "services/ServiceLogPane.h"

#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

#include "ui/FrameClock.h"

namespace kvx {

ServiceLogView::ServiceLogView(FrameClock& frames, QWidget* parent)
    : QTextEdit(parent), FFrames(frames) {
    FFrames.Add(*this, [this] { FlushLines(); });
}

void ServiceLogView::AddLine(const QString& text, const QColor& colour) {
    FWaiting.push_back({text, colour});
    FFrames.Request();
}

void ServiceLogView::AddLine(const TPaneLine& line, const QColor& accent) {
    AddLine(line.text, line.colour == TPaneLine::Red ? kPaneRed : accent);
}

void ServiceLogView::ScrollToEnd() {
    // With nothing queued, the scroll range is already final, so the view scrolls now. Otherwise
    // the scroll waits until FlushLines has added the lines that grow the document.
    if (FWaiting.empty()) {
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
        return;
    }
    FScrollWaiting = true;
}

void ServiceLogView::ClearLines() {
    FWaiting.clear();
    FScrollWaiting = false;
    clear();
}

void ServiceLogView::FlushLines() {
    if (!FWaiting.empty()) {
        QTextCursor cursor(document());
        cursor.movePosition(QTextCursor::End);
        cursor.beginEditBlock();
        // The first text of an empty document goes into its existing empty block. Every later text
        // starts with a paragraph separator, which opens a new block, so the pane never begins
        // with a blank line.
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
    // The scroll runs after the insert, so the maximum already counts the new lines.
    if (FScrollWaiting) {
        FScrollWaiting = false;
        verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    }
}

}  // namespace kvx
