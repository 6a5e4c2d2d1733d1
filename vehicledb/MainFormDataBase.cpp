// The group "gboxDataBase" of the settings page: brand, model and colour of the vehicle, and the
// buttons that write the vehicle into the database and open the database viewer.
#include <QApplication>
#include <QCheckBox>
#include <QCollator>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

#include "app/LanguageLists.h"
#include "app/MainForm.h"
#include "config/ListItems.h"
#include "text/LangText.h"
#include "ui/GrayForm.h"
#include "ui/MessageDialog.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/VehicleWrite.h"
#include "vehicledb/ViewDataBase.h"

using kvx::TextRole;

namespace {

// The vehicle write's boxes, over the main window.
class WindowWriteUi : public kvx::VehicleWriteUi {
public:
    // Sends the vehicle write's questions and messages to the main window's boxes; it holds a
    // reference, so the form must outlive it, as it does for the one click it serves.
    explicit WindowWriteUi(TMainForm& form) : form_(form) {}
    void Error(const QString& text) override { form_.MsgError(text); }
    bool AskContinue(const QString& text) override {
        // The guard is held for the whole dialog, so whatever it does to the form spans the
        // question.
        TGrayFormGuard overlay(&form_);
        QApplication::beep();
        // Shown as an error box with Yes and No; only a Yes result continues, and any other result
        // counts as no.
        return kvx::ExtMessageDlg(
                   kvx::GetLangText(QStringLiteral("Error"), QStringLiteral("Ошибка")), text,
                   kvx::MsgDlgType::Error, {kvx::MsgDlgBtn::Yes, kvx::MsgDlgBtn::No}, 0,
                   &form_) == kvx::mrYes;
    }
    bool Confirm(const QString& text) override { return form_.MsgConfirmation(text); }
    void Information(const QString& text) override { form_.MsgInformation(text); }

private:
    TMainForm& form_;
};

}  // namespace

void kvx::VehicleDbPart::RebuildColorList() {
    RebuildSortedList(*cbVehicleColor, kVehicleColorItems);
}

// Rows 0–2 hold the labelled brand, model and colour inputs, and row 3 holds the buttons; the
// texts that follow the language are registered last, once every widget exists.
void TMainForm::BuildDataBaseGroup(QWidget* parent) {
    kvx::VehicleDbPart& part = FVehicleDb;
    part.gboxDataBase = new QGroupBox(parent);
    part.gboxDataBase->setObjectName(QStringLiteral("gboxDataBase"));
    auto* grid = new QGridLayout(part.gboxDataBase);

    // Puts the label in column 0 and its input across columns 1 and 2 of the row; the buddy lets
    // the label's shortcut move focus to the input.
    const auto labelled = [&](QLabel*& label, const char* labelName, QWidget* input, int row) {
        label = new QLabel(part.gboxDataBase);
        label->setObjectName(QLatin1String(labelName));
        label->setBuddy(input);
        grid->addWidget(label, row, 0);
        grid->addWidget(input, row, 1, 1, 2);
    };
    part.edtVehicleBrand = new QLineEdit(part.gboxDataBase);
    part.edtVehicleBrand->setObjectName(QStringLiteral("edtVehicleBrand"));
    labelled(part.lblVehicleBrand, "lblVehicleBrand", part.edtVehicleBrand, 0);
    part.edtVehicleModel = new QLineEdit(part.gboxDataBase);
    part.edtVehicleModel->setObjectName(QStringLiteral("edtVehicleModel"));
    labelled(part.lblVehicleModel, "lblVehicleModel", part.edtVehicleModel, 1);
    part.cbVehicleColor = new QComboBox(part.gboxDataBase);
    part.cbVehicleColor->setObjectName(QStringLiteral("cbVehicleColor"));
    // Editable so that an unlisted colour can be typed; NoInsert keeps typed colours out of the
    // list, and VehicleInputs reads them through currentText.
    part.cbVehicleColor->setEditable(true);
    part.cbVehicleColor->setInsertPolicy(QComboBox::NoInsert);
    labelled(part.lblVehicleColor, "lblVehicleColor", part.cbVehicleColor, 2);

    part.btnWriteDataBase = new QPushButton(part.gboxDataBase);
    part.btnWriteDataBase->setObjectName(QStringLiteral("btnWriteDataBase"));
    part.btnWriteDataBase->setIcon(FIcons.Icon(QStringLiteral("Save")));
    part.btnViewDataBase = new QPushButton(part.gboxDataBase);
    part.btnViewDataBase->setObjectName(QStringLiteral("btnViewDataBase"));
    part.btnViewDataBase->setIcon(FIcons.Icon(QStringLiteral("stats")));
    // The buttons sit under the inputs' two columns, and the equal stretch gives each half the
    // width the inputs span.
    grid->addWidget(part.btnWriteDataBase, 3, 1);
    grid->addWidget(part.btnViewDataBase, 3, 2);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // Connected with this form as context, so the connection ends with the form.
    connect(part.btnWriteDataBase, &QPushButton::clicked, this,
            [this] { btnWriteDataBaseClick(); });
    connect(part.btnViewDataBase, &QPushButton::clicked, this, [this] { btnViewDataBaseClick(); });
    // The list is filled before the choice is cleared: index -1 and an empty edit text leave no
    // colour, so a write stores an empty colour until one is picked or typed.
    part.RebuildColorList();
    part.cbVehicleColor->setCurrentIndex(-1);
    part.cbVehicleColor->clearEditText();

    // Each entry ties a widget and a role (caption, hint or placeholder) to a language key and its
    // built-in text, appended after any entries already in FTexts.
    FTexts.insert(
        FTexts.end(),
        {
            {part.gboxDataBase, TextRole::Caption, "DataBaseGBox", "База данных:"},
            {part.lblVehicleBrand, TextRole::Caption, "VehicleBrandLabel", "Марка:"},
            {part.edtVehicleBrand, TextRole::Hint, "VehicleBrandHint",
             "Марка транспортного средства"},
            {part.edtVehicleBrand, TextRole::Placeholder, "VehicleBrandTextHint",
             "Введите марку транспортного средства..."},
            {part.lblVehicleModel, TextRole::Caption, "VehicleModelLabel", "Модель:"},
            {part.edtVehicleModel, TextRole::Hint, "VehicleModelHint",
             "Модель транспортного средства"},
            {part.edtVehicleModel, TextRole::Placeholder, "VehicleModelTextHint",
             "Введите модель транспортного средства..."},
            {part.lblVehicleColor, TextRole::Caption, "VehicleColorLabel", "Цвет:"},
            {part.cbVehicleColor, TextRole::Hint, "VehicleColorHint",
             "Цвет кузова: выберите из списка или введите свой"},
            {part.cbVehicleColor, TextRole::Placeholder, "VehicleColorTextHint",
             "Введите цвет кузова..."},
            {part.btnWriteDataBase, TextRole::Caption, "BtnWriteDataBaseCaption",
             "Записать в базу данных"},
            {part.btnWriteDataBase, TextRole::Hint, "BtnWriteDataBaseHint",
             "Записать VIN, тип, марку, модель, цвет, топливо, IMEI и ICCID в базу данных"},
            {part.btnViewDataBase, TextRole::Caption, "BtnViewDataBaseCaption",
             "Просмотр базы данных..."},
            {part.btnViewDataBase, TextRole::Hint, "BtnViewDataBaseHint",
             "Просмотр, удаление и экспорт записей базы данных"},
        });
}

// The vehicle's values as the editor and the database group show them.
kvx::VehicleInputs TMainForm::VehicleInputs() const {
    // The values are read as the widgets hold them, untrimmed; WriteVehicleRecord does the
    // normalising and the checks.
    kvx::VehicleInputs in;
    in.vin = FEditor.edtVehicleVIN->text();
    // Index and count together let the write refuse an index outside 0..count-1, such as -1 when
    // no type is chosen.
    in.typeIndex = FEditor.cbVehicleType->currentIndex();
    in.typeCount = FEditor.cbVehicleType->count();
    in.typeText = FEditor.cbVehicleType->currentText();
    // The fuel boxes are one bit-set row of the editor, found by their names.
    static constexpr const char* kFuelBoxes[kvx::kFuelTypeCount] = {
        "chkEnergyGasoline",     "chkEnergyDiesel",     "chkEnergyCompressedGas",
        "chkEnergyLiquefiedGas", "chkEnergyElectrical", "chkEnergyHydrogen",
        "chkEnergyOther"};
    // kFuelBoxes must keep the order of kNames in FuelText, since both index the same FuelFlags
    // entry; a box not found reads as unchecked.
    for (int i = 0; i < kvx::kFuelTypeCount; ++i) {
        const auto* box = findChild<QCheckBox*>(QLatin1String(kFuelBoxes[i]));
        in.fuel[size_t(i)] = box != nullptr && box->isChecked();
    }
    in.imei = edtIMEI->text();
    in.iccid = edtICCID->text();
    in.brand = FVehicleDb.edtVehicleBrand->text();
    in.model = FVehicleDb.edtVehicleModel->text();
    in.color = FVehicleDb.cbVehicleColor->currentText();
    return in;
}

// Passing an invalid QDateTime makes the write stamp the current time; the returned result is not
// used here.
void TMainForm::btnWriteDataBaseClick() {
    WindowWriteUi ui(*this);
    kvx::WriteVehicleRecord(VehicleInputs(), kvx::DatabaseFilePath(), ui, QDateTime());
}

// The viewer is handed the range kept in FVehicleDb, which stays for the rest of the run between
// openings.
void TMainForm::btnViewDataBaseClick() {
    ShowViewDataBase(this, FVehicleDb.viewerRange);
}
