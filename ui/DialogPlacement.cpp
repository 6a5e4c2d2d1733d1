/*
 * Places dialogs with integer rectangle arithmetic. A window is centred over its owner. The
 * monitor nearest to the form's centre is chosen by squared distance. The form is then clamped
 * into that monitor's work area, with the right and top edges winning when it is too large.
 */
#include "ui/DialogPlacement.h"

#include <algorithm>
#include <cstdint>

namespace kvx {

namespace {

// Right and bottom are exclusive here, as in the window system's own rectangles; QRect's
// right() and bottom() are the last pixel inside.
int RightOf(const QRect& r) {
    return r.x() + r.width();
}
int BottomOf(const QRect& r) {
    return r.y() + r.height();
}

std::int64_t SquaredDistance(const QRect& r, QPoint p) {
    // The clamp gives zero inside the rectangle. For x 0, width 100 and point x 150, dx is 150 −
    // 99 = 51.
    const std::int64_t dx = std::max({r.x() - p.x(), 0, p.x() - (RightOf(r) - 1)});
    const std::int64_t dy = std::max({r.y() - p.y(), 0, p.y() - (BottomOf(r) - 1)});
    return dx * dx + dy * dy;
}

}  // namespace

QPoint CenteredPosition(QSize form, const QRect& owner) {
    return {owner.x() + owner.width() / 2 - form.width() / 2,
            owner.y() + owner.height() / 2 - form.height() / 2};
}

int NearestMonitor(const std::vector<MonitorArea>& monitors, QPoint point) {
    int best = -1;
    // Only a strictly smaller distance replaces the best, so ties keep the earlier monitor.
    std::int64_t bestDistance = 0;
    for (int i = 0; i < static_cast<int>(monitors.size()); ++i) {
        const std::int64_t distance =
            SquaredDistance(monitors[static_cast<size_t>(i)].bounds, point);
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

QRect DialogWorkArea(const QRect& form, const std::vector<MonitorArea>& monitors,
                     const QRect& desktop) {
    // Halves round up here: width 5 at x 0 gives a centre x of 3.
    const QPoint centre(form.x() + (form.width() + 1) / 2, form.y() + (form.height() + 1) / 2);
    const int monitor = NearestMonitor(monitors, centre);
    return monitor < 0 ? desktop : monitors[static_cast<size_t>(monitor)].workArea;
}

std::optional<QPoint> KeptOnScreen(const QRect& form, const QRect& workArea) {
    int x = form.x();
    int y = form.y();
    // The left clamp runs before the right one, so a too-wide form ends right-aligned. With a work
    // area at x 0, width 800, and a form of width 1000 at −50, x goes to 0 and then to −200.
    if (x < workArea.x())
        x = workArea.x();
    if (x + form.width() > RightOf(workArea))
        x = RightOf(workArea) - form.width();
    // Bottom is clamped before top, so top wins when the form is too tall.
    if (y + form.height() > BottomOf(workArea))
        y = BottomOf(workArea) - form.height();
    if (y < workArea.y())
        y = workArea.y();
    if (x == form.x() && y == form.y())
        return std::nullopt;
    return QPoint(x, y);
}

}  // namespace kvx
