#pragma once

class QWidget;

namespace kvx {

// Lets a page scroll when the window is smaller than what the page holds: the page's layout and
// widgets move, as they are, onto a sheet inside a frameless scroll area that fills the page.
// The sheet fills the page whenever there is room, so a page that fits looks as before; where
// there is not, each control keeps its smallest size and the page scrolls to it. The page keeps
// its objectName and its place in its tab widget; the scroll area is "<page>Scroll" and the
// sheet "<page>Sheet". Call once the page's content is built.
void ScrollPageContent(QWidget& page);

}  // namespace kvx
