#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kvx {

// A file dialog described the way the window's uses set it up: a filter of "description|pattern"
// pairs separated by "|", a default extension, the index of the filter first shown and a
// proposed file name. Each use sets all four, then calls Execute.
class TFileDialog {
public:
    enum Kind { Open, Save };
    explicit TFileDialog(Kind kind) : kind_(kind) {}

    QString Filter;
    QString DefaultExt;
    int FilterIndex = 0;
    QString FileName;

    // Shows the dialog; true when the user confirmed, with FileName then the chosen path.
    bool Execute(QWidget* owner);

    // Replaces the dialog (tests): receives the dialog as set up, may set FileName, and returns
    // whether the user confirmed.
    std::function<bool(TFileDialog&)> Responder;

    // The filter in the form Qt's dialogs take ("Text (*.txt);;All (*.*)").
    QString QtFilter() const;

private:
    Kind kind_;
};

}  // namespace kvx
