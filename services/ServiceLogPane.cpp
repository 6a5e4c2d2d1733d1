#include "services/ServiceLogPane.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextEdit>

namespace kvx {

void AppendPaneLine(QTextEdit& pane, const TPaneLine& line, const QColor& accent) {
    QTextCharFormat format;
    format.setForeground(line.colour == TPaneLine::Red ? kPaneRed : accent);
    format.setFontWeight(QFont::Bold);
    QTextCursor cursor(pane.document());
    cursor.movePosition(QTextCursor::End);
    // One insertion per line: each change of the document lays it out again. Left to right
    // spares the layout a search of every new line for its direction; the lines that follow
    // take the first one's block format.
    QString text = line.text;
    if (pane.document()->isEmpty()) {
        QTextBlockFormat block = cursor.blockFormat();
        block.setLayoutDirection(Qt::LeftToRight);
        cursor.setBlockFormat(block);
    } else {
        text.prepend(QChar::ParagraphSeparator);
    }
    cursor.insertText(text, format);
}

void ScrollPaneToEnd(QTextEdit& pane) {
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
}

}  // namespace kvx
