/*
 * Builds and runs the tool's modal message boxes on top of QMessageBox, and places dialogs over
 * their owner window. ExtMessageDlgEx makes a MessageForm, adds the requested buttons, picks the
 * default button, hands the box to `opened`, then runs it. Run maps the clicked button back to a
 * ModalResult; a box closed without one falls back to EscapeModalResult. Placement happens in
 * showEvent: the global ExtMsgDlgPosition chooses the screen, the main window or the owner, and
 * KeepDialogOnScreen then pulls the box into a monitor's work area unless the kScreenCentred
 * property marks it as centred on the screen.
 */
#include "ui/MessageDialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <utility>
#include <vector>

#include "ui/DialogPlacement.h"

namespace kvx {

// Place reads this on every programmatic show, so a change affects boxes shown afterwards and does
// not move one already placed.
std::uint8_t ExtMsgDlgPosition = dpOwnerFormCenter;

namespace {

// Set on a form that was centred on the screen rather than over a window; such a form is not
// moved onto a monitor afterwards.
constexpr char kScreenCentred[] = "kvxScreenCentred";

// One row per button kind: the platform button to create and the result Run returns when that
// button closes the box.
struct ButtonDef {
    MsgDlgBtn button;
    QMessageBox::StandardButton standard;  // NoButton: a button of our own
    ModalResult result;
};

// Help never closes the box (there is no help file to show), so it has no result.
constexpr ButtonDef kButtons[] = {
    {MsgDlgBtn::Yes, QMessageBox::Yes, mrYes},
    {MsgDlgBtn::No, QMessageBox::No, mrNo},
    {MsgDlgBtn::OK, QMessageBox::Ok, mrOk},
    {MsgDlgBtn::Cancel, QMessageBox::Cancel, mrCancel},
    {MsgDlgBtn::Abort, QMessageBox::Abort, mrAbort},
    {MsgDlgBtn::Retry, QMessageBox::Retry, mrRetry},
    {MsgDlgBtn::Ignore, QMessageBox::Ignore, mrIgnore},
    {MsgDlgBtn::All, QMessageBox::NoButton, mrAll},
    {MsgDlgBtn::NoToAll, QMessageBox::NoToAll, mrNoToAll},
    {MsgDlgBtn::YesToAll, QMessageBox::YesToAll, mrYesToAll},
    {MsgDlgBtn::Help, QMessageBox::Help, mrNone},
    {MsgDlgBtn::Close, QMessageBox::Close, mrClose},
};

// Each type has its platform icon; the NoIcon return is reached only for a value outside the enum.
QMessageBox::Icon IconOf(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return QMessageBox::Warning;
        case MsgDlgType::Error:
            return QMessageBox::Critical;
        case MsgDlgType::Information:
            return QMessageBox::Information;
        case MsgDlgType::Confirmation:
            return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

// Used only for an empty caption; a value outside the enum gives an empty caption.
QString DefaultCaption(MsgDlgType type) {
    switch (type) {
        case MsgDlgType::Warning:
            return QStringLiteral("Warning");
        case MsgDlgType::Error:
            return QStringLiteral("Error");
        case MsgDlgType::Information:
            return QStringLiteral("Information");
        case MsgDlgType::Confirmation:
            return QStringLiteral("Confirm");
    }
    return {};
}

// Uses the form's own screen, else the primary one. With no screen at all the form is not moved,
// but it is still marked as screen-centred, so KeepDialogOnScreen leaves it alone.
void CenterOnScreen(QWidget* form) {
    QScreen* screen = form->screen() ? form->screen() : QGuiApplication::primaryScreen();
    if (screen)
        form->move(CenteredPosition(form->frameGeometry().size(), screen->availableGeometry()));
    form->setProperty(kScreenCentred, true);
}

// The platform's message box, except that it ends without a button when closed by Escape or
// the close box (the platform would press a button of its choosing), and that it places itself
// once it knows its final size.
class MessageForm : public QMessageBox {
public:
    // The parent is the owner's top-level window, or the main window without an owner. owner_
    // keeps the widget as given (possibly null) for Place. No buttons are passed here; AddButton
    // adds them afterwards.
    MessageForm(MsgDlgType type, const QString& caption, const QString& text, QWidget* owner)
        : QMessageBox(IconOf(type), caption, text, QMessageBox::NoButton,
                      owner ? owner->window() : ApplicationMainForm()),
          owner_(owner) {
        setObjectName(QStringLiteral("MessageDialog"));
    }

    // All has no standard counterpart, so it becomes a custom button with the accept role.
    void AddButton(const ButtonDef& def) {
        QPushButton* button = def.standard == QMessageBox::NoButton
                                  ? addButton(QStringLiteral("&All"), QMessageBox::AcceptRole)
                                  : addButton(def.standard);
        // Cutting Help's clicked connection to the button box stops the box from finishing when
        // Help is pressed.
        if (def.button == MsgDlgBtn::Help) {
            if (auto* box = findChild<QDialogButtonBox*>())
                QObject::disconnect(button, &QAbstractButton::clicked, box, nullptr);
        }
        // buttons_ lets SetDefault find a button by kind; results_ lets Run turn the clicked
        // widget into a result.
        buttons_.emplace_back(def.button, button);
        results_.emplace_back(button, def.result);
    }

    // The first of the given buttons that the box has becomes its default button.
    void SetDefault(std::initializer_list<MsgDlgBtn> candidates) {
        // The candidate order decides, not the order the buttons were added. Example: {OK, Yes,
        // Retry} on a Yes/No box finds no OK, then Yes. The default is left unchanged when no
        // candidate is offered.
        for (MsgDlgBtn wanted : candidates) {
            for (const auto& [button, widget] : buttons_) {
                if (button == wanted) {
                    setDefaultButton(widget);
                    return;
                }
            }
        }
    }

    // The modal result of the button that closed the box; -1 when none did.
    int Run() {
        // exec blocks until the box ends; clickedButton() is then the button that ended it, or
        // none after Escape, the close box or an outside reject.
        exec();
        for (const auto& [button, result] : results_) {
            if (button == clickedButton())
                return result;
        }
        // ExtMessageDlgEx replaces this with EscapeModalResult(buttons).
        return -1;
    }

protected:
    // Only the program's own show places the box. A show the window system sends again does not
    // re-centre it.
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        if (!event->spontaneous())
            Place();
    }
    // Rejecting directly ends the box with no clicked button, so Run gives -1.
    void keyPressEvent(QKeyEvent* event) override {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }
    // Goes past QMessageBox's handler to QDialog's, so the close box also ends without a clicked
    // button.
    void closeEvent(QCloseEvent* event) override { QDialog::closeEvent(event); }

private:
    // Only the screen-centred case skips KeepDialogOnScreen. With no main window or owner,
    // CenterFormOver falls back in turn to the main window and then the screen, which again marks
    // the box so that it is not moved afterwards.
    void Place() {
        switch (ExtMsgDlgPosition) {
            case dpScreenCenter:
                CenterOnScreen(this);
                return;
            case dpMainFormCenter:
                CenterFormOver(this, ApplicationMainForm());
                break;
            default:
                CenterFormOver(this, owner_);
                break;
        }
        KeepDialogOnScreen(this);
    }

    QWidget* owner_;
    std::vector<std::pair<MsgDlgBtn, QPushButton*>> buttons_;
    std::vector<std::pair<QAbstractButton*, ModalResult>> results_;
};

}  // namespace

// Yes takes effect only when it is offered; otherwise the OK, Yes, Retry fallback chosen in
// ExtMessageDlgEx stands.
int ExtMessageDlg(const QString& caption, const QString& msg, MsgDlgType type,
                  MsgDlgButtons buttons, int helpCtx, QWidget* owner) {
    return ExtMessageDlgEx(caption, msg, type, buttons, helpCtx, MsgDlgBtn::Yes, owner);
}

int ExtMessageDlgEx(const QString& caption, const QString& msg, MsgDlgType type,
                    MsgDlgButtons buttons, int helpCtx, MsgDlgBtn defaultButton, QWidget* owner,
                    const std::function<void(QDialog&)>& opened) {
    MessageForm box(type, caption.isEmpty() ? DefaultCaption(type) : caption, msg, owner);
    // Buttons are created in kButtons order; the platform box may still arrange them by role.
    for (const ButtonDef& def : kButtons) {
        if (buttons.Contains(def.button))
            box.AddButton(def);
    }
    // The fallback default comes first, and an offered defaultButton then replaces it. Example:
    // buttons {Yes, No} with defaultButton No: the first pass picks Yes, the second picks No.
    box.SetDefault({MsgDlgBtn::OK, MsgDlgBtn::Yes, MsgDlgBtn::Retry});
    // helpCtx is kept only as a dynamic property on the box.
    box.setProperty("HelpContext", helpCtx);
    if (buttons.Contains(defaultButton))
        box.SetDefault({defaultButton});
    // Runs after the buttons and default are set and before exec. The box is a local, so the
    // reference is valid only until this function returns.
    if (opened)
        opened(box);
    const int result = box.Run();
    // Example: a Yes/No box closed by Escape returns mrNo, the first of EscapeModalResult's order
    // that it offers.
    return result == -1 ? EscapeModalResult(buttons) : result;
}

// Centres over the owner's top-level window frame, not over the owner widget itself.
void CenterFormOver(QWidget* form, QWidget* owner) {
    if (!form)
        return;
    if (!owner)
        owner = ApplicationMainForm();
    if (!owner) {
        CenterOnScreen(form);
        return;
    }
    form->move(CenteredPosition(form->frameGeometry().size(), owner->window()->frameGeometry()));
    // Clearing the mark lets KeepDialogOnScreen correct the position later.
    form->setProperty(kScreenCentred, false);
}

// With no primary screen the result is an empty rectangle.
QRect GetDialogWorkArea(const QWidget* form) {
    QScreen* primary = QGuiApplication::primaryScreen();
    if (!primary)
        return {};
    if (!form)
        return primary->availableGeometry();
    // Every screen's full and available geometry goes to DialogWorkArea, together with the whole
    // virtual desktop and the form's frame.
    std::vector<MonitorArea> monitors;
    for (QScreen* screen : QGuiApplication::screens())
        monitors.push_back({screen->geometry(), screen->availableGeometry()});
    return DialogWorkArea(form->frameGeometry(), monitors, primary->virtualGeometry());
}

void KeepDialogOnScreen(QWidget* form) {
    if (!form || !ApplicationMainForm() || !form->isWindow() ||
        form->property(kScreenCentred).toBool())
        return;
    // An empty result means the frame needs no move.
    if (const auto moved = KeptOnScreen(form->frameGeometry(), GetDialogWorkArea(form)))
        form->move(*moved);
}

void PlaceOverOwner(QWidget* form) {
    // A form without a parent goes over the main window, or onto the screen without one.
    CenterFormOver(form, form->parentWidget());
    KeepDialogOnScreen(form);
}

// A TMainForm wins even when a plain QMainWindow comes earlier in the list. Matching goes by the
// meta-object class name; otherwise the first QMainWindow found is kept.
QWidget* ApplicationMainForm() {
    QWidget* anyMainWindow = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("TMainForm"))
            return widget;
        if (!anyMainWindow && qobject_cast<QMainWindow*>(widget))
            anyMainWindow = widget;
    }
    return anyMainWindow;
}

}  // namespace kvx
