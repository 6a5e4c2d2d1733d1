/*
 * Appends bold, coloured lines to a text pane through a cursor at the document's end, and scrolls
 * the pane to its last line.
 */
#include "services/UpdateLogPane.h"

#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>

namespace kvx {

void AppendPaneLine(QTextEdit& pane, const QString& text, const QColor& colour) {
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(QFont::Bold);
    // A new block goes in only between lines, so the first line fills the empty document's single
    // block and no blank line leads the pane.
    if (!pane.document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(text, format);
}

void ScrollPaneToEnd(QTextEdit& pane) {
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    pane.setTextCursor(cursor);
    pane.ensureCursorVisible();
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
}

}  // namespace kvx
