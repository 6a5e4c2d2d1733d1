#pragma once

#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

class QLabel;
class QListWidget;
class QPushButton;

// The choice among several units: one line per unit, "<port>:   <friendly name>".
class TSelectDeviceDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSelectDeviceDlg(QWidget* owner);

    QListWidget* ListBox1 = nullptr;
    QLabel* Label1 = nullptr;  // the selected line's index
    QPushButton* OKButton = nullptr;
    QPushButton* CancelButton = nullptr;
};

namespace kvx {

// Shows the choice over the owner (dimmed) and returns the chosen line's index, or -1 when the
// list is empty or the choice was cancelled.
int ShowSelectDeviceDialog(QWidget* owner, const QList<QPair<QString, QString>>& items);

}  // namespace kvx
