/*
 * Routes a language text to the right setter for the kind of control it targets, and fills whole
 * tables of such bindings at once.
 */
#include "app/TextBinding.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

#include "text/LangText.h"

namespace kvx {

namespace {

// A page of a tab widget is a plain widget inside the tab widget's stack; its tab carries its
// caption and hint.
QTabWidget* TabWidgetOf(QWidget* page) {
    // The walk stops at the nearest tab widget, so a widget inside a page, rather than the page
    // itself, gets nullptr.
    for (QWidget* w = page->parentWidget(); w != nullptr; w = w->parentWidget()) {
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            return tabs->indexOf(page) >= 0 ? tabs : nullptr;
    }
    return nullptr;
}

void ApplyCaption(QObject* target, const QString& text) {
    // Menus and group boxes are widgets too, so they are tested before the plain-widget branch,
    // which would set a window title.
    if (auto* action = qobject_cast<QAction*>(target)) {
        action->setText(text);
    } else if (auto* menu = qobject_cast<QMenu*>(target)) {
        menu->setTitle(text);
    } else if (auto* group = qobject_cast<QGroupBox*>(target)) {
        group->setTitle(text);
    } else if (auto* button = qobject_cast<QAbstractButton*>(target)) {
        button->setText(text);
    } else if (auto* label = qobject_cast<QLabel*>(target)) {
        label->setText(text);
    } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        // A tab page's caption goes on its tab; any other widget takes the text as its window
        // title.
        if (QTabWidget* tabs = TabWidgetOf(widget))
            tabs->setTabText(tabs->indexOf(widget), text);
        else
            widget->setWindowTitle(text);
    }
}

void ApplyHint(QObject* target, const QString& text) {
    if (auto* action = qobject_cast<QAction*>(target)) {
        // An action gets the text both as its tool tip and as its status tip.
        action->setToolTip(text);
        action->setStatusTip(text);
    } else if (auto* widget = qobject_cast<QWidget*>(target)) {
        if (QTabWidget* tabs = TabWidgetOf(widget))
            tabs->setTabToolTip(tabs->indexOf(widget), text);
        else
            widget->setToolTip(text);
    }
}

void ApplyPlaceholder(QObject* target, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(target)) {
        edit->setPlaceholderText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(target)) {
        // An editable combo shows the placeholder in its line edit, and other combos show their
        // own. Other kinds of control are left as they are.
        if (combo->isEditable() && combo->lineEdit() != nullptr)
            combo->lineEdit()->setPlaceholderText(text);
        else
            combo->setPlaceholderText(text);
    }
}

}  // namespace

void ApplyText(QObject* target, TextRole role, const QString& text) {
    // A null target is ignored.
    if (target == nullptr)
        return;
    switch (role) {
        case TextRole::Caption:
            ApplyCaption(target, text);
            break;
        case TextRole::Hint:
            ApplyHint(target, text);
            break;
        case TextRole::Placeholder:
            ApplyPlaceholder(target, text);
            break;
    }
}

void ApplyTexts(const TextTable& table) {
    for (const TextBinding& entry : table) {
        // Keys are read as Latin-1 and built-in texts as UTF-8. They are looked up again on each
        // call, so a language change takes effect.
        ApplyText(entry.target, entry.role,
                  GetLangText(QString::fromLatin1(entry.key), QString::fromUtf8(entry.builtin)));
    }
}

}  // namespace kvx
