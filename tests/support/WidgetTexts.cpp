/*
 * Gathers every text a user can read or hover over in a widget tree, each as a ShownText whose
 * place reads "name/part". CollectTexts visits the root, then each widget below it, then each
 * action below it. AddWidget picks the texts that a widget's kind shows, and Add labels them
 * through NameOf, dropping empty ones. HasCyrillic tests a text for any UTF-16 unit in
 * U+0400–U+04FF.
 */
#include "support/WidgetTexts.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>

#include "app/StatusPanels.h"

namespace kvxtest {

namespace {

// Labels an object by its own name, or by its class name when it has none, with one level of
// parent name in front: a button "btnRead" under a widget "panel" gives "panel.btnRead", while an
// unnamed parent adds nothing.
QString NameOf(const QObject* object) {
    QString name = object->objectName();
    if (name.isEmpty())
        name = QString::fromLatin1(object->metaObject()->className());
    if (const QObject* parent = object->parent();
        parent != nullptr && !parent->objectName().isEmpty())
        name = parent->objectName() + u'.' + name;
    return name;
}

void Add(std::vector<ShownText>& out, const QObject* object, const char* part,
         const QString& text) {
    // Empty texts are skipped, so an unset tool tip or placeholder leaves no entry.
    if (!text.isEmpty())
        out.push_back({NameOf(object) + u'/' + QLatin1String(part), text});
}

void AddWidget(std::vector<ShownText>& out, QWidget* w) {
    Add(out, w, "hint", w->toolTip());
    Add(out, w, "status", w->statusTip());
    if (w->isWindow())
        Add(out, w, "title", w->windowTitle());
    // Only the first matching kind in this chain adds its caption; the combo, tab, tree and panel
    // checks below are made independently of it and of each other.
    if (auto* button = qobject_cast<QAbstractButton*>(w))
        Add(out, w, "text", button->text());
    else if (auto* label = qobject_cast<QLabel*>(w))
        Add(out, w, "text", label->text());
    else if (auto* group = qobject_cast<QGroupBox*>(w))
        Add(out, w, "title", group->title());
    else if (auto* edit = qobject_cast<QLineEdit*>(w))
        Add(out, w, "placeholder", edit->placeholderText());
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(w))
        Add(out, w, "placeholder", plain->placeholderText());
    else if (auto* rich = qobject_cast<QTextEdit*>(w))
        Add(out, w, "placeholder", rich->placeholderText());
    else if (auto* menu = qobject_cast<QMenu*>(w))
        Add(out, w, "title", menu->title());
    if (auto* combo = qobject_cast<QComboBox*>(w)) {
        Add(out, w, "placeholder", combo->placeholderText());
        for (int i = 0; i < combo->count(); ++i)
            Add(out, w, "item", combo->itemText(i));
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        for (int i = 0; i < tabs->count(); ++i) {
            // Tab texts are filed under the page widget's name, not the tab widget's.
            Add(out, tabs->widget(i), "tab", tabs->tabText(i));
            Add(out, tabs->widget(i), "tab hint", tabs->tabToolTip(i));
        }
    }
    if (auto* tree = qobject_cast<QTreeWidget*>(w)) {
        for (int i = 0; i < tree->columnCount(); ++i)
            Add(out, w, "header", tree->headerItem()->text(i));
    }
    if (auto* bar = qobject_cast<kvx::PanelStatusBar*>(w)) {
        for (int i = 0; i < 6; ++i)
            Add(out, w, "panel", bar->panelText(i));
    }
}

}  // namespace

std::vector<ShownText> CollectTexts(QWidget& root) {
    std::vector<ShownText> out;
    AddWidget(out, &root);
    for (QWidget* w : root.findChildren<QWidget*>())
        AddWidget(out, w);
    // findChildren searches recursively, so actions owned anywhere below the root are visited;
    // separators are skipped.
    for (QAction* action : root.findChildren<QAction*>()) {
        if (action->isSeparator())
            continue;
        Add(out, action, "text", action->text());
        Add(out, action, "hint", action->toolTip());
        Add(out, action, "status", action->statusTip());
    }
    return out;
}

bool HasCyrillic(const QString& text) {
    return std::any_of(text.begin(), text.end(),
                       [](QChar c) { return c.unicode() >= 0x0400 && c.unicode() <= 0x04FF; });
}

}  // namespace kvxtest
