// The identity group "gboxTerminal" of the common page: what identification learnt about the
// connected unit, and the button that identifies it again.
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/MainForm.h"
#include "ui/GroupBox.h"

using kvx::TextRole;

namespace {

// The edits only display what identification reports, so they are read-only.
QLineEdit* NewReadOnlyEdit(QWidget* parent, const char* name) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setReadOnly(true);
    return edit;
}

// The image-state icons beside the versions; hidden until identification shows them.
QLabel* NewStateIcon(QWidget* parent, const char* name) {
    auto* icon = new QLabel(parent);
    icon->setObjectName(QLatin1String(name));
    // The fixed 20 pixels sets the size of the pixmap ShowIcon draws and matches the minimum width
    // of column 2.
    icon->setFixedSize(20, 20);
    icon->hide();
    return icon;
}

}  // namespace

// Builds the group row by row from a table. ShowConnectionState and ShowIdentity use these edits
// and icons without null checks, so this must run before either of them.
void TMainForm::BuildIdentityGroup(QWidget* parent) {
    gboxTerminal = new kvx::GroupBox(parent);
    gboxTerminal->setObjectName(QStringLiteral("gboxTerminal"));
    auto* grid = new QGridLayout(gboxTerminal);

    // Member pointers let one loop fill the form's named members; rows without an icon hold
    // nullptr in both icon fields.
    struct Row {
        QLineEdit* TMainForm::*edit;
        const char* name;
        const char* captionKey;
        const char* caption;
        const char* hintKey;
        const char* hint;
        QLabel* TMainForm::*icon;
        const char* iconName;
    };
    static const Row kRows[] = {
        {&TMainForm::edtHWName, "edtHWName", "HardwareNameCaption",
         "Наименование:", "HardwareNameHint",
         "Наименование устройства, как его сообщает устройство", nullptr, nullptr},
        {&TMainForm::edtHWID, "edtHWID", "HardwareIDCaption", "ID оборудования:", "HardwareIDHint",
         "Идентификатор аппаратной платформы устройства", nullptr, nullptr},
        {&TMainForm::edtHWVersion, "edtHWVersion", "HardwareVersionCaption", "Версия оборудования:",
         "HardwareVersionHint", "Версия аппаратной платформы; значок — защита памяти от чтения",
         &TMainForm::imgRP, "imgRP"},
        {&TMainForm::edtBLVersion, "edtBLVersion", "BootloaderVersionCaption",
         "Версия загрузчика:", "BootloaderVersionHint",
         "Версия загрузчика; значок — состояние его образа", &TMainForm::imgBL, "imgBL"},
        {&TMainForm::edtFWVersion, "edtFWVersion", "FirmwareVersionCaption",
         "Версия прошивки:", "FirmwareVersionHint", "Версия прошивки; значок — состояние её образа",
         &TMainForm::imgFW, "imgFW"},
        {&TMainForm::edtSerialNo, "edtSerialNo", "SerialNumberCaption", "Серийный номер:",
         "SerialNumberHint", "Заводской серийный номер устройства", nullptr, nullptr},
    };
    int row = 0;
    for (const Row& r : kRows) {
        auto* label = new QLabel(gboxTerminal);
        QLineEdit* edit = NewReadOnlyEdit(gboxTerminal, r.name);
        // Stores the new edit into the member the row names, e.g. edtHWName for the first row.
        this->*r.edit = edit;
        // The buddy lets the label's mnemonic move focus to its edit.
        label->setBuddy(edit);
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        // Only the hardware, bootloader and firmware rows have an icon, placed in column 2.
        if (r.icon != nullptr) {
            QLabel* icon = NewStateIcon(gboxTerminal, r.iconName);
            this->*r.icon = icon;
            grid->addWidget(icon, row, 2);
        }
        // Each label's caption and each edit's hint are registered by key with their default text.
        FTexts.push_back({label, TextRole::Caption, r.captionKey, r.caption});
        FTexts.push_back({edit, TextRole::Hint, r.hintKey, r.hint});
        ++row;
    }
    // Hidden icons take no room in the grid, so this minimum width keeps the edits from shifting
    // when identification shows an icon.
    grid->setColumnMinimumWidth(2, 20);

    btnCommonRefresh = new QPushButton(gboxTerminal);
    btnCommonRefresh->setObjectName(QStringLiteral("btnCommonRefresh"));
    btnCommonRefresh->setIcon(FIcons.Icon(QStringLiteral("refresh")));
    // The button goes in the row after the six entries, row 6, right-aligned under the edits.
    grid->addWidget(btnCommonRefresh, row, 1, Qt::AlignRight);
    connect(btnCommonRefresh, &QPushButton::clicked, this, &TMainForm::btnCommonRefreshClick);

    // The group's caption and the button's caption and hint join the same text list as the rows.
    FTexts.insert(FTexts.end(),
                  {
                      {gboxTerminal, TextRole::Caption, "TabCommonGBoxTerminal", "Терминал:"},
                      {btnCommonRefresh, TextRole::Caption, "CommonRefreshCaption", "Обновить"},
                      {btnCommonRefresh, TextRole::Hint, "CommonRefreshHint",
                       "Прочитать сведения об устройстве заново"},
                  });
}
