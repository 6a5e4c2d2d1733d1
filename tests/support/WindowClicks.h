// Clicks as a person makes them: at a point of a shown control, delivered through its window.
#pragma once

#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace kvxtest {

inline void ClickAt(QWidget& control, QPoint local) {
    QWidget* window = control.window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      control.mapTo(window, local));
}

// Opens a page by a click on its tab.
inline void OpenPage(QTabWidget& tabs, QWidget* page) {
    ClickAt(*tabs.tabBar(), tabs.tabBar()->tabRect(tabs.indexOf(page)).center());
}

// A click in a scroll bar's groove just short of its arrow at the far end (right or bottom), or
// at the near end: the bar moves a page that way.
inline void ClickGroove(QScrollBar& bar, bool farEnd) {
    const bool across = bar.orientation() == Qt::Horizontal;
    const int thickness = across ? bar.height() : bar.width();
    const int length = across ? bar.width() : bar.height();
    const int along = farEnd ? length - 2 * thickness : 2 * thickness;
    ClickAt(bar, across ? QPoint(along, thickness / 2) : QPoint(thickness / 2, along));
}

}  // namespace kvxtest
