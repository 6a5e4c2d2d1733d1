#pragma once

class QWidget;

namespace kvxbench {

// Watches the window's painting. Once it has painted nothing for a while (the window has
// settled: laid out, styled, localised, every deferred update done), writes one line to stdout,
//   "painted <first> <settled> <cpu>",
// the monotonic clock in nanoseconds at the end of the first paint and of the last one before the
// quiet spell, and the process's CPU time in nanoseconds at the last paint; then quits. (When the
// display server mapped the window is for another process to see: the window's own Expose comes
// only when its event loop gets to it.)
void ReportSettledFrame(QWidget& window);

}  // namespace kvxbench
