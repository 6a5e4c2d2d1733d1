#pragma once

class QWidget;

namespace kvxbench {

// Once the window has painted its first frame, writes "painted" to stdout and quits the
// application.
void ReportFirstFrame(QWidget& window);

}  // namespace kvxbench
