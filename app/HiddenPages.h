#pragma once

class QTabWidget;
class QWidget;

namespace kvx {

// Makes the pages whose tabs are hidden unreachable: the keys and the wheel that leaf through
// the pages pass over them, and a hidden page that is made current gives way to the page shown
// before it. Call after the tabs' visibility is set.
void KeepHiddenPagesUnreachable(QTabWidget& tabs);

// True when the widget lies on a page whose tab is hidden, or on a page inside such a page.
bool OnHiddenPage(const QWidget& widget);

}  // namespace kvx
