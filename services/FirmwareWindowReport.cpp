/*
 * Turns each firmware update report step into window changes: an optional maximum and progress go
 * to the gauge first, then, when there are lines or a clear, the service log pane is cleared,
 * filled and scrolled inside one Synchronize call.
 */
#include "services/FirmwareWindowReport.h"

#include "app/MainForm.h"
#include "services/FirmwareUpdater.h"
#include "services/ServiceLogPane.h"

namespace kvx {

void FirmwareWindowReport::operator()(const TUpdateReport& r) {
    if (r.progressMax)
        FForm.SetupProgressBar(int(*r.progressMax));
    if (r.progress)
        FForm.SetProgress(int(*r.progress));
    // A step that carries only progress never reaches the pane.
    if (r.lines.empty() && !r.clear)
        return;
    FForm.Synchronize([&] {
        ServiceLogView& pane = *FForm.reUpdateLog;
        if (r.clear)
            pane.ClearLines();
        for (const TUpdateLine& line : r.lines)
            pane.AddLine(line.text, line.error ? kPaneRed : FForm.FBlueColor);
        if (r.scroll)
            pane.ScrollToEnd();
    });
}

}  // namespace kvx
