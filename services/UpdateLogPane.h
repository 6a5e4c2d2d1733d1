// Lines of the service log pane as the firmware actions write them: bold, each in its colour.
#pragma once

#include <QColor>
#include <QString>

class QTextEdit;

namespace kvx {

// The colour of error lines.
inline const QColor kPaneErrorColor{255, 0, 0};

void AppendPaneLine(QTextEdit& pane, const QString& text, const QColor& colour);
// Shows the pane's last line.
void ScrollPaneToEnd(QTextEdit& pane);

}  // namespace kvx
