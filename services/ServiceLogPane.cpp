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
    if (!pane.document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line.text, format);
}

void ScrollPaneToEnd(QTextEdit& pane) {
    pane.verticalScrollBar()->setValue(pane.verticalScrollBar()->maximum());
}

}  // namespace kvx
