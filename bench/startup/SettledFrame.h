#pragma once

class QWidget;

namespace kvxbench {

// Watches the window's painting. Once it has painted nothing for a while (the window has
// settled: laid out, styled, localised, every deferred update done), writes one line to stdout,
//   "painted <mapped> <first> <settled> <cpu>",
// the monotonic clock in nanoseconds when the display server first exposed the window (it is
// mapped and on screen), at the end of the first paint and of the last one before the quiet
// spell, and the process's CPU time in nanoseconds at the last paint; then quits.
void ReportSettledFrame(QWidget& window);

}  // namespace kvxbench
