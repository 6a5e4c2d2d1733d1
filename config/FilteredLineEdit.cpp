#include "config/FilteredLineEdit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <limits>

namespace kvx {

namespace {

// The character a key press types, as the key handler sees it: Ctrl with a letter gives its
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

}  // namespace

TFilteredLineEdit::TFilteredLineEdit(QWidget* parent) : QLineEdit(parent) {}

void TFilteredLineEdit::CleanBy(TInputFilter filter) {
    const TCleanedText cleaned = CleanText(filter, text(), cursorPosition(), LengthLimit());
    if (!cleaned.changed)
        return;
    setText(cleaned.text);
    setCursorPosition(cleaned.caret);
}

void TFilteredLineEdit::keyPressEvent(QKeyEvent* event) {
    if (const QChar typed = TypedCharacter(*event); !typed.isNull() && FKeyHandler) {
        QChar key = typed;
        FKeyHandler(key);
        if (key != typed) {
            // Refused, or typed as another character: the box never sees the key itself.
            if (!key.isNull())
                insert(QString(key));
            event->accept();
            return;
        }
    }
    if (event->matches(QKeySequence::Paste))
        WithLimitLifted([&] { QLineEdit::keyPressEvent(event); });
    else
        QLineEdit::keyPressEvent(event);
}

// The box's own menu. Its Paste brings the clipboard in whole, as Ctrl+V does; the limit is
// lifted around that paste alone, since setting it clears the box's undo history, which the
// menu's Undo works from (the key handler may refuse Ctrl+Z, leaving the menu's Undo the only
// one).
void TFilteredLineEdit::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = createStandardContextMenu();
    if (menu == nullptr)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    if (QAction* pasteAction = PasteAction(*menu);
        pasteAction != nullptr && disconnect(pasteAction, nullptr, this, nullptr)) {
        connect(pasteAction, &QAction::triggered, this,
                [this] { WithLimitLifted([this] { QLineEdit::paste(); }); });
    }
    menu->popup(event->globalPos());
}

void TFilteredLineEdit::dropEvent(QDropEvent* event) {
    WithLimitLifted([&] { QLineEdit::dropEvent(event); });
}

void TFilteredLineEdit::mouseReleaseEvent(QMouseEvent* event) {
    // Where the platform has a selection, the middle button pastes it.
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection())
        WithLimitLifted([&] { QLineEdit::mouseReleaseEvent(event); });
    else
        QLineEdit::mouseReleaseEvent(event);
}

// The menu's Paste: by the name newer Qt versions give it, else by the text it is built with
// (Qt 6.4 names none of its actions).
QAction* TFilteredLineEdit::PasteAction(const QMenu& menu) {
    if (auto* named = menu.findChild<QAction*>(QStringLiteral("edit-paste")))
        return named;
    const QString text = QLineEdit::tr("&Paste");
    for (QAction* action : menu.actions()) {
        if (action->text().startsWith(text))
            return action;
    }
    return nullptr;
}

// Lets text in past the box's length limit: the change that follows cleans it and cuts it to
// the limit held meanwhile. Setting the limit resets the caret and the selection, so both are
// put back each time.
template <class Deliver>
void TFilteredLineEdit::WithLimitLifted(Deliver deliver) {
    const int limit = maxLength();
    KeepCaret([this] { setMaxLength(std::numeric_limits<int>::max()); });
    FHeldLimit = limit;
    deliver();
    FHeldLimit.reset();
    KeepCaret([this, limit] { setMaxLength(limit); });
}

template <class Change>
void TFilteredLineEdit::KeepCaret(Change change) {
    const int caret = cursorPosition();
    const int start = selectionStart();
    const int length = selectionLength();
    change();
    if (length <= 0)
        setCursorPosition(caret);
    else if (caret == start)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}

}  // namespace kvx
