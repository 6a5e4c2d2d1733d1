#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>
#include <vector>

// Where a dialog goes on the desktop, as plain arithmetic over rectangles so that any monitor
// layout can be checked without a display. Rectangles are outer window bounds.
namespace kvx {

struct MonitorArea {
    QRect bounds;    // the whole monitor
    QRect workArea;  // the part that task bars and panels leave free
};

// Top-left corner that centres a window of this size over owner (integer halves rounded
// towards zero, as the window system does).
QPoint CenteredPosition(QSize form, const QRect& owner);

// Index of the monitor that holds point, else of the one nearest to it; -1 without monitors.
int NearestMonitor(const std::vector<MonitorArea>& monitors, QPoint point);

// The work area of the monitor nearest to the form's centre; desktop when there is no monitor.
QRect DialogWorkArea(const QRect& form, const std::vector<MonitorArea>& monitors,
                     const QRect& desktop);

// Where form must move to lie in workArea, or nothing when it already does. A form larger than
// the work area keeps its right edge and its top edge inside, so its title bar stays reachable.
std::optional<QPoint> KeptOnScreen(const QRect& form, const QRect& workArea);

}  // namespace kvx
