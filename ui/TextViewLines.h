#pragma once

class QPlainTextEdit;

namespace kvx {

// Deletes the oldest lines of a view, in one edit, until at most maxLines remain.
void DropOldestLines(QPlainTextEdit& view, int maxLines);

}  // namespace kvx
