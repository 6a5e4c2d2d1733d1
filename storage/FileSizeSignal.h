#pragma once

namespace kvx {

// A write past the user's file-size limit (ulimit -f) raises SIGXFSZ, whose default action ends
// the process: the window with its unsaved edits would go with it. Ignored, such a write fails
// with EFBIG instead, which a save reports as refused with its reason, the old file whole.
// Called once at program start, before any other thread runs.
void IgnoreFileSizeSignal();

}  // namespace kvx
