#pragma once

#include <QObject>

class TMainForm;

namespace kvx {

// Sees every event the application delivers and hands wheel events to
// TMainForm::ApplicationEvents1Message.
class ApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit ApplicationEvents(TMainForm* form);
    ~ApplicationEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TMainForm* form_;
    // The re-sent event passes through the filter again; it must not be routed twice.
    bool routing_ = false;
};

}  // namespace kvx
