#pragma once

#include <QObject>

class QKeyEvent;
class TMainForm;

namespace kvx {

// Sees every event the application delivers and hands wheel events to
// TMainForm::ApplicationEvents1Message. A text box of the window does not take a key that is
// the shortcut of one of the window's actions that can run now (Ctrl+U, Ctrl+E and Ctrl+H are
// editing keys of line edits on X11): the action wins.
class ApplicationEvents : public QObject {
    Q_OBJECT
public:
    explicit ApplicationEvents(TMainForm* form);
    ~ApplicationEvents() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // True (the override refused) when the key is the shortcut of an action that can run.
    bool YieldToWindowShortcut(QObject* watched, QKeyEvent* key) const;

    TMainForm* form_;
};

}  // namespace kvx
