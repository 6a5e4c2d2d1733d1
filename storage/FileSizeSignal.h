#pragma once

namespace kvx {

// A write past the user's file-size limit (ulimit -f) raises SIGXFSZ, whose default action ends
// the process: the window with its unsaved edits would go with it. Ignored, such a write fails
// with EFBIG instead, which a save reports as refused with its reason, the old file whole.
// Called by RunTool, which every start of the window goes through (the tool, kvx7-dev, the
// start-up benchmark's probes); the signal's action is the process's, whichever thread sets it.
void IgnoreFileSizeSignal();

}  // namespace kvx
