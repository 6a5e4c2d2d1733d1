#include "ui/TextViewLines.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace kvx {

namespace {

// Deletes the oldest lines of a view, in one edit, until at most maxLines remain.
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

}  // namespace

QStringList ViewTextLines(const QPlainTextEdit& view) {
    return view.document()->toRawText().split(QChar::ParagraphSeparator);
}

void SetUpLineView(QPlainTextEdit& view) {
    view.setReadOnly(true);
    view.setLineWrapMode(QPlainTextEdit::NoWrap);
    view.setUndoRedoEnabled(false);
}

int AppendLines(QPlainTextEdit& view, const QStringList& lines, int maxLines) {
    if (lines.isEmpty())
        return 0;
    QTextDocument* document = view.document();
    const int before = document->blockCount();
    const bool replace = lines.size() >= maxLines;
    QScrollBar* across = view.horizontalScrollBar();
    const int left = across->value();
    // Through a cursor of our own rather than the view's appendPlainText: that one has a view
    // that is out of sight bring its text cursor, the end of the last line, into sight when it
    // is shown next, which scrolls a long last line to its end and leaves every other line
    // blank.
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (replace) {
        // Nothing of the view survives: replacing the text costs less than adding and deleting.
        cursor.select(QTextCursor::Document);
        cursor.insertText(lines.mid(lines.size() - maxLines).join(QLatin1Char('\n')));
    } else {
        cursor.movePosition(QTextCursor::End);
        if (!document->isEmpty())
            cursor.insertBlock();
        cursor.insertText(lines.join(QLatin1Char('\n')));
    }
    cursor.endEditBlock();
    const int appended = document->blockCount();
    DropOldestLines(view, maxLines);
    across->setValue(left);
    return replace ? before : appended - document->blockCount();
}

}  // namespace kvx
