#pragma once

#include <QStringList>

class QPlainTextEdit;

namespace kvx {

// The view's lines exactly as held: unlike its plain text, no-break spaces stay what they are.
QStringList ViewTextLines(const QPlainTextEdit& view);

// Makes a view a read-only list of lines, without wrapping and without undo: a view that keeps
// the newest lines would otherwise hold every line it ever had, deleted or not, for an undo.
void SetUpLineView(QPlainTextEdit& view);

// Adds lines at the end of a read-only view and deletes the oldest beyond maxLines, leaving the
// view where the user left it sideways; returns how many of the lines held before are gone.
// Scrolling up and down is the caller's.
int AppendLines(QPlainTextEdit& view, const QStringList& lines, int maxLines);

}  // namespace kvx
