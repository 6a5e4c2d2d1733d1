// How the main window shows a firmware update's report steps: the progress on the gauge, the
// lines in the service log pane.
#pragma once

class TMainForm;

namespace kvx {

struct TUpdateReport;

// The updater's reporter for a window; called on the update's worker.
class FirmwareWindowReport {
public:
    explicit FirmwareWindowReport(TMainForm& form) : FForm(form) {}
    void operator()(const TUpdateReport& report);

private:
    TMainForm& FForm;
};

}  // namespace kvx
