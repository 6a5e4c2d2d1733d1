#pragma once

#include <QFont>
#include <QHash>
#include <QToolBar>
#include <QToolButton>

class QAction;

namespace kvx {

// What a control shows of an action beside its enabled and checked state. Qt's tool buttons and
// tool bars take the whole action again at each change of it, and a button's new icon, even the
// same one, asks every layout up to the window for a new geometry: the interface lock, which
// only enables and disables actions, laid out (and repainted) the window at each lock and unlock.
// The controls below take a change of the enabled or checked state alone, and everything else (a
// language or style switch) as Qt does.
struct ActionLook {
    QString text;
    QString toolTip;
    QString statusTip;
    qint64 icon = 0;
    QFont font;
    bool checkable = false;
    bool visible = true;
    bool operator==(const ActionLook&) const = default;

    static ActionLook Of(const QAction& action);
};

// A tool button that shows an action: its caption beside its icon, its hint and its state.
class ActionButton : public QToolButton {
    Q_OBJECT
public:
    ActionButton(QWidget* parent, const char* name, QAction* action);

protected:
    void actionEvent(QActionEvent* event) override;

private:
    ActionLook FShown;
};

// A tool bar whose buttons keep their places while their actions are enabled and disabled.
class ActionToolBar : public QToolBar {
    Q_OBJECT
public:
    using QToolBar::QToolBar;

protected:
    void actionEvent(QActionEvent* event) override;

private:
    QHash<const QAction*, ActionLook> FShown;
};

}  // namespace kvx
