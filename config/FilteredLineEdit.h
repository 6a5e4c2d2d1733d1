// The text box of the editor's filtered fields (server address, telephone numbers, VIN). Every
// typed character passes a key handler before the box sees it, and pasted or dropped text comes
// in whole, so that the box's cleaning drops what its alphabet refuses before the text is cut to
// the box's length: characters that are dropped take no room from ones that are kept.
#pragma once

#include <QLineEdit>
#include <functional>
#include <optional>

#include "config/InputFilter.h"

class QMenu;

namespace kvx {

class TFilteredLineEdit : public QLineEdit {
    Q_OBJECT

public:
    // Receives each typed character (Ctrl with a letter as its control code, Backspace 8, Enter
    // 13, Escape 27); sets it to the null character to refuse it, or to another character to type
    // that one instead. Keys that type nothing (arrows, Delete, Home), Tab and Shift+Tab pass by.
    using KeyHandler = std::function<void(QChar& key)>;

    explicit TFilteredLineEdit(QWidget* parent = nullptr);

    void SetKeyHandler(KeyHandler handler) { FKeyHandler = std::move(handler); }

    // The length the text is cut to: maxLength(), also while a paste or a drop is let in whole
    // (the box itself then takes any length).
    int LengthLimit() const { return FHeldLimit.value_or(maxLength()); }

    // Cleans the text by the filter's rule, then cuts it to LengthLimit(); the caret goes where
    // the rule puts it. Nothing happens when the text is clean already.
    void CleanBy(TInputFilter filter);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    template <class Deliver>
    void WithLimitLifted(Deliver deliver);
    template <class Change>
    void KeepCaret(Change change);
    static QAction* PasteAction(const QMenu& menu);

    KeyHandler FKeyHandler;
    std::optional<int> FHeldLimit;
};

}  // namespace kvx
