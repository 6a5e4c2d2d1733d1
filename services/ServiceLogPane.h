// The service log pane: a read-only rich-text view into which the firmware, status and
// trouble-code operations write their lines, every line bold, in the accent colour or in red.
#pragma once

#include <QColor>
#include <QString>
#include <QTextEdit>
#include <vector>

#include "services/ServiceLogLines.h"

namespace kvx {

class FrameClock;

// Red as the pane shows errors.
inline const QColor kPaneRed{0xFF, 0x00, 0x00};

// Lines come in batches: what arrives between two of the window's frames goes into the document as
// one change, laid out and painted once, with at most one scroll. A listing of hundreds of lines
// therefore costs a few layouts rather than one layout and one repaint per line.
class ServiceLogView : public QTextEdit {
public:
    ServiceLogView(FrameClock& frames, QWidget* parent = nullptr);

    // Adds the line at the end, bold, in the given colour, with the next frame.
    void AddLine(const QString& text, const QColor& colour);
    // Adds the line in red or in the accent colour.
    void AddLine(const TPaneLine& line, const QColor& accent);
    // Shows the last line once the batch is in.
    void ScrollToEnd();
    // Empties the pane, the lines not yet in included.
    void ClearLines();
    // Puts the waiting lines in now.
    void FlushLines();
    // Lines added but not yet in the document.
    int WaitingLines() const { return static_cast<int>(FWaiting.size()); }

private:
    struct TLine {
        QString text;
        QColor colour;
    };
    FrameClock& FFrames;
    std::vector<TLine> FWaiting;
    bool FScrollWaiting = false;
};

}  // namespace kvx
