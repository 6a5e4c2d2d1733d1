#pragma once

#include <QStringList>

class QPlainTextEdit;

namespace kvx {

// The view's lines exactly as held: unlike its plain text, no-break spaces stay what they are.
QStringList ViewTextLines(const QPlainTextEdit& view);

// Deletes the oldest lines of a view, in one edit, until at most maxLines remain.
void DropOldestLines(QPlainTextEdit& view, int maxLines);

}  // namespace kvx
