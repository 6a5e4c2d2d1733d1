#include "services/FirmwareWindowReport.h"

#include <QTextEdit>

#include "app/MainForm.h"
#include "services/FirmwareUpdater.h"
#include "services/ServiceLogPane.h"

namespace kvx {

void FirmwareWindowReport::operator()(const TUpdateReport& r) {
    if (r.progressMax) {
        FThrottle.Start(*r.progressMax);
        FForm.SetupProgressBar(int(*r.progressMax));
    }
    if (r.progress && FThrottle.Due(*r.progress))
        FForm.SetProgress(int(*r.progress));
    if (r.lines.empty() && !r.clear)
        return;
    FForm.Synchronize([&] {
        QTextEdit& pane = *FForm.reUpdateLog;
        if (r.clear)
            pane.clear();
        for (const TUpdateLine& line : r.lines)
            AppendPaneLine(pane, line.text, line.error ? kPaneRed : FForm.FBlueColor);
        if (r.scroll)
            ScrollPaneToEnd(pane);
    });
}

}  // namespace kvx
