// The modem information group "gboxModemInfo" of the settings page: the unit's IMEI, ICCID and
// IMSI, each with a copy button, and the button that reads them again.
#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "services/ModemInfo.h"
#include "ui/GroupBox.h"

using kvx::TextRole;

namespace {

// Selects the whole text and copies it; the text stays selected.
void CopyAll(QLineEdit* edit) {
    // Selecting first makes selectedText return the whole field, even if the user had selected
    // only part of it.
    edit->selectAll();
    QApplication::clipboard()->setText(edit->selectedText());
}

}  // namespace

void TMainForm::BuildModemInfoGroup(QWidget* parent) {
    gboxModemInfo = new kvx::GroupBox(parent);
    gboxModemInfo->setObjectName(QStringLiteral("gboxModemInfo"));
    auto* grid = new QGridLayout(gboxModemInfo);

    // Each row holds pointers to the form members it fills, so one loop builds all three label,
    // field and copy-button rows.
    struct Row {
        QLineEdit* TMainForm::*edit;
        const char* name;
        QPushButton* TMainForm::*copy;
        const char* copyName;
        const char* copyHintKey;
        const char* copyHint;
        const char* label;
    };
    // The order of the entries decides the grid rows: IMEI on row 0, ICCID on row 1, IMSI on row
    // 2.
    static const Row kRows[] = {
        {&TMainForm::edtIMEI, "edtIMEI", &TMainForm::btnIMEICopy, "btnIMEICopy", "IMEICopyBtnHint",
         "Копировать IMEI в буфер обмена", "IMEI:"},
        {&TMainForm::edtICCID, "edtICCID", &TMainForm::btnICCIDCopy, "btnICCIDCopy",
         "ICCIDCopyBtnHint", "Копировать ICCID в буфер обмена", "ICCID:"},
        {&TMainForm::edtIMSI, "edtIMSI", &TMainForm::btnIMSICopy, "btnIMSICopy", "IMSICopyBtnHint",
         "Копировать IMSI в буфер обмена", "IMSI:"},
    };
    int row = 0;
    for (const Row& r : kRows) {
        auto* label = new QLabel(QString::fromLatin1(r.label), gboxModemInfo);
        auto* edit = new QLineEdit(gboxModemInfo);
        edit->setObjectName(QLatin1String(r.name));
        edit->setReadOnly(true);
        // Stores the new widget through the member pointer, for example into edtIMEI for the first
        // row, so the rest of the form reaches it by name.
        this->*r.edit = edit;
        auto* copy = new QPushButton(gboxModemInfo);
        copy->setObjectName(QLatin1String(r.copyName));
        copy->setIcon(FIcons.Icon(QStringLiteral("Copy")));
        this->*r.copy = copy;
        // The lambda captures this row's edit itself, so each button copies only its own field.
        connect(copy, &QPushButton::clicked, this, [edit] { CopyAll(edit); });
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        grid->addWidget(copy, row, 2);
        // Only the IMEI label gets a translatable caption entry; the ICCID and IMSI labels keep
        // their fixed Latin-1 text.
        if (row == 0)
            FTexts.push_back({label, TextRole::Caption, "IMEICaption", "IMEI:"});
        // Every copy button gets its own hint key and fallback text from its row.
        FTexts.push_back({copy, TextRole::Hint, r.copyHintKey, r.copyHint});
        ++row;
    }

    btnModemInfoRequest = new QPushButton(gboxModemInfo);
    btnModemInfoRequest->setObjectName(QStringLiteral("btnModemInfoRequest"));
    btnModemInfoRequest->setIcon(FIcons.Icon(QStringLiteral("refresh")));
    // After the loop row is 3, so the request button sits on the fourth row, spanning the field
    // and copy columns, aligned right.
    grid->addWidget(btnModemInfoRequest, row, 1, 1, 2, Qt::AlignRight);
    connect(btnModemInfoRequest, &QPushButton::clicked, this, &TMainForm::btnModemInfoRequestClick);

    FTexts.insert(
        FTexts.end(),
        {
            {gboxModemInfo, TextRole::Caption, "ModemInfoGBox", "Информация:"},
            {edtIMEI, TextRole::Hint, "IMEIHint", "Идентификатор модема устройства (IMEI)"},
            {btnModemInfoRequest, TextRole::Caption, "ModemInfoRequestCaption", "Запросить"},
            {btnModemInfoRequest, TextRole::Hint, "ModemInfoRequestHint",
             "Прочитать IMEI, ICCID и IMSI с устройства заново"},
        });
}

void TMainForm::btnModemInfoRequestClick() {
    // The read runs as a device operation that requires the unit to be running firmware.
    StartDeviceOperation({.needsFirmware = true, .run = [this] {
                              const kvx::ModemInfo info = kvx::ReadModemInfo(*this);
                              // The three stored values and the three fields are updated together
                              // on the UI thread.
                              Synchronize([this, &info] {
                                  FDevIMEI = info.IMEI;
                                  FDevICCID = info.ICCID;
                                  FDevIMSI = info.IMSI;
                                  edtIMEI->setText(FDevIMEI);
                                  edtICCID->setText(FDevICCID);
                                  edtIMSI->setText(FDevIMSI);
                              });
                          }});
}
