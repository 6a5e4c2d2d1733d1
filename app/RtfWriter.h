#pragma once

#include <QByteArray>

class QTextDocument;

namespace kvx {

// The document as rich text (RTF 1.x) that word processors open: its text, line by line, with
// each run's colour and bold weight. Characters outside ASCII are written as Unicode escapes.
QByteArray DocumentToRtf(const QTextDocument& document, int pointSize = 8);

}  // namespace kvx
