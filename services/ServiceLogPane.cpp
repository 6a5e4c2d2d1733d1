#include "services/ServiceLogPane.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace kvx {

void AppendPaneLine(QTextEdit& pane, const QString& line, const QColor& colour) {
    QTextCharFormat format;
    format.setForeground(colour);
    format.setFontWeight(QFont::Bold);
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    // One insertion per line: each change of the document lays it out again. Left to right
    // spares the layout a search of every new line for its direction; the lines that follow
    // take the first one's block format.
    QString text = line;
    if (pane.document()->isEmpty()) {
        QTextBlockFormat block = cursor.blockFormat();
        block.setLayoutDirection(Qt::LeftToRight);
        cursor.setBlockFormat(block);
    } else {
        text.prepend(QChar::ParagraphSeparator);
    }
    cursor.insertText(text, format);
}

void AppendPaneLine(QTextEdit& pane, const TPaneLine& line, const QColor& accent) {
    AppendPaneLine(pane, line.text, line.colour == TPaneLine::Red ? kPaneRed : accent);
}

void ScrollPaneToEnd(QTextEdit& pane) {
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
}

}  // namespace kvx
