// Writing into the service log pane: every line bold, in the accent colour or in red.
#pragma once

#include <QColor>
#include <QString>

#include "services/ServiceLogLines.h"

class QTextEdit;

namespace kvx {

// Red as the pane shows errors.
inline const QColor kPaneRed{0xFF, 0x00, 0x00};

// Adds the line at the end, bold, in the given colour.
void AppendPaneLine(QTextEdit& pane, const QString& text, const QColor& colour);
// Adds the line at the end, bold, in red or in the accent colour.
void AppendPaneLine(QTextEdit& pane, const TPaneLine& line, const QColor& accent);
// Shows the pane's last line.
void ScrollPaneToEnd(QTextEdit& pane);

}  // namespace kvx
