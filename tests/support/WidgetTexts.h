#pragma once

#include <QString>
#include <vector>

class QWidget;

namespace kvxtest {

// One text a user can see or hover over: where it is ("object/part") and the text.
struct ShownText {
    QString where;
    QString text;
};

// Every interface text of a widget and everything inside it: captions, titles, tab texts and
// hints, list items, placeholders, tool tips and status tips of widgets and actions, menu
// titles, list headers and the panels of a panel status bar. What controls hold as data (the
// contents of edit boxes and text views) is left out.
std::vector<ShownText> CollectTexts(QWidget& root);

bool HasCyrillic(const QString& text);

}  // namespace kvxtest
