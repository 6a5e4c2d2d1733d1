/*
 * Builds the unit-choice dialog and runs it modally. The constructor places the list above a row
 * holding the label and the two buttons. A double-click or OK accepts and Cancel rejects.
 * ShowSelectDeviceDialog fills the list, preselects the first line, sets the translated texts and
 * returns the current row once the dialog is accepted.
 */
#include "link/SelectDeviceDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "text/LangText.h"
#include "ui/GrayForm.h"

using kvx::GetLangText;

TSelectDeviceDlg::TSelectDeviceDlg(QWidget* owner) : QDialog(owner) {
    setObjectName(QStringLiteral("SelectDeviceDlg"));
    ListBox1 = new QListWidget(this);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setDefault(true);
    CancelButton = new QPushButton(this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(Label1, 1);
    buttons->addWidget(OKButton);
    buttons->addWidget(CancelButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
    resize(420, 220);

    // The label follows the current row; a row of -1 (nothing selected) clears it.
    connect(ListBox1, &QListWidget::currentRowChanged, this,
            [this](int row) { Label1->setText(row >= 0 ? QString::number(row) : QString()); });
    connect(ListBox1, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

namespace kvx {

int ShowSelectDeviceDialog(QWidget* owner, const QList<QPair<QString, QString>>& items) {
    // An empty list returns before the dialog or overlay is built, so the owner is not dimmed.
    if (items.isEmpty())
        return -1;
    TSelectDeviceDlg dialog(owner);
    // Declared after the dialog, so the overlay starts fading out before the dialog is freed.
    TGrayFormGuard overlay(owner);
    for (const auto& [name, value] : items)
        dialog.ListBox1->addItem(QStringLiteral("%1:   %2").arg(name, value));
    // Preselecting row 0 makes OK on an untouched dialog return 0 rather than -1.
    dialog.ListBox1->setCurrentRow(0);
    dialog.setWindowTitle(
        GetLangText(QStringLiteral("SelectDevice"), QStringLiteral("Выберите устройство...")));
    dialog.OKButton->setText(GetLangText(QStringLiteral("OK"), QStringLiteral("OK")));
    dialog.CancelButton->setText(GetLangText(QStringLiteral("Cancel"), QStringLiteral("Отмена")));
    if (dialog.exec() != QDialog::Accepted)
        return -1;
    // Lines were added in the order of items, so this row is also the index into items.
    return dialog.ListBox1->currentRow();
}

}  // namespace kvx
