#include "ui/TextViewLines.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kvx {

QStringList ViewTextLines(const QPlainTextEdit& view) {
    return view.document()->toRawText().split(QChar::ParagraphSeparator);
}

void DropOldestLines(QPlainTextEdit& view, int maxLines) {
    QTextDocument* document = view.document();
    const int excess = document->blockCount() - maxLines;
    if (excess <= 0)
        return;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
    cursor.removeSelectedText();
    cursor.endEditBlock();
}

}  // namespace kvx
