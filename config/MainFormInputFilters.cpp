// The input filters of the editor's text boxes: the key handlers refuse characters outside a
// box's alphabet with a balloon tip, the change handlers clean the whole text after every change
// and only then cut it to the box's length.
#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>
#include <limits>

#include "app/MainForm.h"
#include "config/InputFilter.h"
#include "ui/Language.h"

namespace {

// While a paste is let in whole, the box's own length limit, which the change handler then cuts
// to; the box itself takes any length meanwhile.
constexpr char kHeldLimit[] = "kvxHeldMaxLength";

// The character a key press types, as the key handlers see it: Ctrl with a letter gives its
// control code (Ctrl+A is 1, Ctrl+V is 22), Backspace 8, Enter 13, Escape 27. Keys that type
// nothing (arrows, Delete, Home) and Tab and Shift+Tab, which move the focus, give the null
// character and reach the box unfiltered.
QChar TypedCharacter(const QKeyEvent& event) {
    const int key = event.key();
    const Qt::KeyboardModifiers mods = event.modifiers() & ~Qt::KeypadModifier;
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QChar(static_cast<char16_t>(key - Qt::Key_A + 1));
    switch (key) {
        case Qt::Key_Backspace:
            return QChar(u'\b');
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QChar(u'\r');
        case Qt::Key_Escape:
            return QChar(u'\x1b');
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return QChar();
        default:
            break;
    }
    const QString text = event.text();
    if (text.isEmpty() || (mods & (Qt::ControlModifier | Qt::AltModifier)))
        return QChar();
    return text.front();
}

// Hands a box's key presses to its key handler before the box sees them, and lets pasted and
// dropped text in whole: the box's length limit would otherwise cut it before the change
// handler cleans it, and characters the handler drops would take the places of ones it keeps.
class KeyPressHook : public QObject {
public:
    KeyPressHook(QLineEdit* edit, std::function<void(QLineEdit*, QChar&)> handler)
        : QObject(edit), FEdit(edit), FHandler(std::move(handler)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != FEdit)
            return false;
        switch (event->type()) {
            case QEvent::KeyPress:
                return KeyPress(static_cast<QKeyEvent*>(event));
            case QEvent::ContextMenu:
                ContextMenu(*static_cast<QContextMenuEvent*>(event));
                return true;
            case QEvent::Drop:
                return DeliverWhole(event);
            case QEvent::MouseButtonRelease:
                // Where the platform has a selection, the middle button pastes it.
                return static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton &&
                       QGuiApplication::clipboard()->supportsSelection() && DeliverWhole(event);
            default:
                return false;
        }
    }

private:
    bool KeyPress(QKeyEvent* event) {
        const QChar typed = TypedCharacter(*event);
        if (!typed.isNull()) {
            QChar key = typed;
            FHandler(FEdit, key);
            if (key.isNull())
                return true;
            if (key != typed) {
                FEdit->insert(QString(key));
                return true;
            }
        }
        return event->matches(QKeySequence::Paste) && DeliverWhole(event);
    }

    // The box's own menu. Its Paste brings the clipboard in whole, as Ctrl+V does; the limit is
    // lifted around that paste alone, since setting it clears the box's undo history, which the
    // menu's Undo works from (Ctrl+Z is refused, so that Undo is the only one).
    void ContextMenu(const QContextMenuEvent& event) {
        QMenu* menu = FEdit->createStandardContextMenu();
        if (menu == nullptr)
            return;
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (QAction* paste = PasteAction(*menu);
            paste != nullptr && disconnect(paste, nullptr, FEdit, nullptr)) {
            connect(paste, &QAction::triggered, this, [this] {
                LiftLimit();
                FEdit->paste();
                RestoreLimit();
            });
        }
        menu->popup(event.globalPos());
    }

    // The menu's Paste: by the name newer Qt versions give it, else by the text it is built
    // with (Qt 6.4 names none of its actions).
    static QAction* PasteAction(const QMenu& menu) {
        if (auto* named = menu.findChild<QAction*>(QStringLiteral("edit-paste")))
            return named;
        const QString text = QLineEdit::tr("&Paste");
        for (QAction* action : menu.actions()) {
            if (action->text().startsWith(text))
                return action;
        }
        return nullptr;
    }

    bool DeliverWhole(QEvent* event) {
        LiftLimit();
        // Straight to the box: the event has passed every filter already.
        static_cast<QObject*>(FEdit)->event(event);
        RestoreLimit();
        return true;
    }

    // Lifts the box's length limit until it is restored; the change handler meanwhile cleans
    // the text and cuts it to the limit held. Setting the limit resets the box's caret and
    // selection, so both are put back.
    void LiftLimit() {
        FLimit = FEdit->maxLength();
        KeepCaret([this] { FEdit->setMaxLength(std::numeric_limits<int>::max()); });
        FEdit->setProperty(kHeldLimit, FLimit);
    }

    void RestoreLimit() {
        FEdit->setProperty(kHeldLimit, QVariant());
        KeepCaret([this] { FEdit->setMaxLength(FLimit); });
    }

    template <class Change>
    void KeepCaret(Change change) {
        const int caret = FEdit->cursorPosition();
        const int start = FEdit->selectionStart();
        const int length = FEdit->selectionLength();
        change();
        if (length <= 0)
            FEdit->setCursorPosition(caret);
        else if (caret == start)
            FEdit->setSelection(start + length, -length);
        else
            FEdit->setSelection(start, length);
    }

    QLineEdit* FEdit;
    std::function<void(QLineEdit*, QChar&)> FHandler;
    int FLimit = 0;
};

void CleanTextOf(kvx::TInputFilter filter, QLineEdit* Sender) {
    const QVariant held = Sender->property(kHeldLimit);
    const kvx::TCleanedText cleaned =
        kvx::CleanText(filter, Sender->text(), Sender->cursorPosition(),
                       held.isValid() ? held.toInt() : Sender->maxLength());
    if (!cleaned.changed)
        return;
    Sender->setText(cleaned.text);
    Sender->setCursorPosition(cleaned.caret);
}

}  // namespace

void TMainForm::InstallInputFilter(QLineEdit* edit, kvx::TInputFilter filter) {
    using Key = void (TMainForm::*)(QLineEdit*, QChar&);
    using Change = void (TMainForm::*)(QLineEdit*);
    Key key = nullptr;
    Change change = nullptr;
    switch (filter) {
        case kvx::TInputFilter::ServerAddress:
            key = &TMainForm::edtEGTSServerAddressKeyPress;
            change = &TMainForm::edtEGTSServerAddressChange;
            break;
        case kvx::TInputFilter::Phone:
            key = &TMainForm::edtMSDSMSPhoneNumberKeyPress;
            change = &TMainForm::edtMSDSMSPhoneNumberChange;
            break;
        case kvx::TInputFilter::Vin:
            key = &TMainForm::edtVehicleVINKeyPress;
            change = &TMainForm::edtVehicleVINChange;
            break;
        case kvx::TInputFilter::None:
            return;
    }
    edit->installEventFilter(new KeyPressHook(
        edit, [this, key](QLineEdit* sender, QChar& typed) { (this->*key)(sender, typed); }));
    connect(edit, &QLineEdit::textChanged, this, [this, edit, change] { (this->*change)(edit); });
}

void TMainForm::FilterKeyPress(kvx::TInputFilter filter, QLineEdit* Sender, QChar& Key) {
    Key = kvx::FilterKey(filter, Key, Sender->text()).value_or(QChar());
    if (Key.isNull())
        ShowFilterTip(Sender, filter);
}

void TMainForm::ShowFilterTip(QLineEdit* edit, kvx::TInputFilter filter) {
    const kvx::TFilterTip tip = kvx::FilterTip(filter);
    const QString title = kvx::GetLangText(tip.titleKey, tip.title);
    const QString text = kvx::GetLangText(tip.textKey, tip.text);
    const QString html = QStringLiteral(
                             "<table><tr><td><img src=\":/icons/warning.svg\" width=\"16\" "
                             "height=\"16\"></td><td><b>%1</b></td></tr></table>%2")
                             .arg(title.toHtmlEscaped(), text.toHtmlEscaped());
    QToolTip::showText(edit->mapToGlobal(QPoint(edit->width() / 4, edit->height())), html, edit);
}

void TMainForm::edtEGTSServerAddressKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::ServerAddress, Sender, Key);
}

void TMainForm::edtEGTSServerAddressChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::ServerAddress, Sender);
}

void TMainForm::edtMSDSMSPhoneNumberKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::Phone, Sender, Key);
}

void TMainForm::edtMSDSMSPhoneNumberChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::Phone, Sender);
}

void TMainForm::edtVehicleVINKeyPress(QLineEdit* Sender, QChar& Key) {
    FilterKeyPress(kvx::TInputFilter::Vin, Sender, Key);
}

void TMainForm::edtVehicleVINChange(QLineEdit* Sender) {
    CleanTextOf(kvx::TInputFilter::Vin, Sender);
}
