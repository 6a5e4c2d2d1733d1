#include "app/HiddenPages.h"

#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

namespace kvx {

void KeepHiddenPagesUnreachable(QTabWidget& tabs) {
    // Ctrl+Tab, the arrow keys and the wheel skip disabled tabs. Only the tab is disabled, not
    // the page: its controls keep their state for the values they carry.
    for (int i = 0; i < tabs.count(); ++i) {
        if (!tabs.isTabVisible(i))
            tabs.tabBar()->setTabEnabled(i, false);
    }
    QTabWidget* const watched = &tabs;
    QObject::connect(watched, &QTabWidget::currentChanged, watched,
                     [watched, shown = watched->currentIndex()](int index) mutable {
                         if (index < 0 || watched->isTabVisible(index)) {
                             shown = index;
                             return;
                         }
                         watched->setCurrentIndex(shown);
                     });
}

bool OnHiddenPage(const QWidget& widget) {
    for (const QWidget* w = &widget; w->parentWidget() != nullptr; w = w->parentWidget()) {
        // A tab widget's pages sit in its stack.
        const auto* tabs = qobject_cast<const QTabWidget*>(w->parentWidget()->parentWidget());
        if (tabs != nullptr && qobject_cast<const QStackedWidget*>(w->parentWidget()) != nullptr) {
            const int index = tabs->indexOf(w);
            if (index >= 0 && !tabs->isTabVisible(index))
                return true;
        }
    }
    return false;
}

}  // namespace kvx
