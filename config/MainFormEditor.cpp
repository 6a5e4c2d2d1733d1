// The configuration editor: reset, showing a record and taking it back, by the editor's table.
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QSpinBox>
#include <exception>

#include "app/MainForm.h"
#include "config/ConfigValues.h"
#include "config/EditorRules.h"
#include "config/NumberBox.h"
#include "config/ParamTable.h"
#include "config/UInt32SpinBox.h"
#include "text/LangText.h"

// Warnings from this category are the only trace of a lookup that threw while the record was being
// shown or taken back; the callers see just a false result.
Q_LOGGING_CATEGORY(lcEditor, "kvx.editor")

using kvx::TEditorControl;
using kvx::TEditorKind;
using kvx::TEditorStep;

namespace {

// CR LF separates a message's heading from the text that caused it, and the paragraphs of the
// vehicle-data question.
const QString kLineBreak = QStringLiteral("\r\n");

// A control whose field has no row in the parameter table throws std::logic_error.
// ConfigToControls and ControlsToConfig catch it, log it and return false. Nothing in
// ResetControlsToDefaults catches it.
const kvx::TParamRow& FieldRow(const TEditorControl& def) {
    const kvx::TParamRow* row = kvx::FindField(def.field);
    if (row == nullptr)
        throw std::logic_error("editor field without a parameter row");
    return *row;
}

// std::get throws std::bad_variant_access when the row's field is not a byte span. Because that is
// a std::exception, the same handlers log it with its what() text.
std::span<quint8> TextField(const TEditorControl& def, kvx::TConfigData& config) {
    return std::get<std::span<quint8>>(kvx::FieldOf(FieldRow(def), config));
}

// std::clamp needs def.min not above def.max. For example, with min 0 and max 13, a value of 15
// becomes 13 and -2 becomes 0.
qint64 Clamp(qint64 value, const TEditorControl& def) {
    return std::clamp(value, def.min, def.max);
}

// Boxes and their definitions are paired by index, so defs must have at least as many entries as
// boxes. For example, with boxes 0 and 2 ticked and bits 0x1 and 0x4, the result is 0x5.
quint16 TickedBits(const std::vector<QCheckBox*>& boxes, std::span<const kvx::TEditorBox> defs) {
    quint16 bits = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        if (boxes[i]->isChecked())
            bits |= defs[i].bit;
    }
    return bits;
}

}  // namespace

// Shows the record the form holds. Whether any row failed is not passed on.
void TMainForm::ConfigToControls() {
    ConfigToControls(FConfig.FConfigData);
}

// Numbers, ticks and list indexes come from each row's reset value. The default record built here
// only supplies the default texts of text boxes.
void TMainForm::ResetControlsToDefaults() {
    const auto rows = kvx::EditorControls();
    kvx::TConfigData defaults;
    kvx::SetDefaultConfig(defaults);
    // rows and FEditor.FControls share indices. FControls must have an entry for every row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const TEditorControl& def = rows[i];
        QWidget* control = FEditor.FControls[i];
        switch (def.kind) {
            case TEditorKind::Check:
                static_cast<QCheckBox*>(control)->setChecked(def.reset != 0);
                break;
            case TEditorKind::Number:
            case TEditorKind::ShownNumber: {
                auto* spin = static_cast<QSpinBox*>(control);
                spin->setRange(static_cast<int>(def.min), static_cast<int>(def.max));
                spin->setValue(static_cast<int>(def.reset));
                break;
            }
            case TEditorKind::Decimal: {
                auto* spin = static_cast<QDoubleSpinBox*>(control);
                // This range is fixed and does not follow def.min and def.max. The reset value is
                // converted by Asi15ToBox, just as a stored value is.
                spin->setRange(0.0, 65.535);
                spin->setValue(kvx::Asi15ToBox(static_cast<quint16>(def.reset)));
                break;
            }
            case TEditorKind::Unsigned32: {
                auto* spin = static_cast<kvx::TUInt32SpinBox*>(control);
                spin->setRange(static_cast<quint32>(def.min), static_cast<quint32>(def.max));
                spin->setValue(def.reset);
                break;
            }
            case TEditorKind::Text:
            case TEditorKind::Vin:
            case TEditorKind::EcallNumber: {
                auto* edit = static_cast<QLineEdit*>(control);
                edit->setMaxLength(static_cast<int>(def.max));
                // The VIN box is emptied. Other text boxes take the default record's text, bounded
                // by def.max characters.
                edit->setText(def.kind == TEditorKind::Vin
                                  ? QString()
                                  : kvx::CharArrayToStr(TextField(def, defaults)));
                break;
            }
            case TEditorKind::VehicleType:
            case TEditorKind::MsdVersion:
            case TEditorKind::GnssRate:
            case TEditorKind::GnssDatum:
                static_cast<QComboBox*>(control)->setCurrentIndex(static_cast<int>(def.reset));
                break;
            case TEditorKind::Bits:
                // Bit boxes are all unticked, whatever def.reset holds.
                for (QCheckBox* box : FEditor.FBoxes[i])
                    box->setChecked(false);
                break;
            // These two kinds are reset after the loop, by the steps below.
            case TEditorKind::GnssSearchMode:
            case TEditorKind::Orientation:
                break;
        }
    }
    // Sets the stored orientation directly. ConfigToControls instead goes through
    // SetUnitOrientation.
    FEditor.FUnitOrientation = 1;
    // setChecked does not emit clicked, so the handler is called by hand. It enables or locks the
    // constellation boxes and ticks their fixed defaults.
    FEditor.chkGnssSearchModeDefault->setChecked(true);
    chkGnssSearchModeDefaultClick();
    // If index 2 is already selected, no currentIndexChanged is emitted, so the handler is called
    // explicitly as well.
    FEditor.cbMSDFormatVersion->setCurrentIndex(2);
    cbMSDFormatVersionChange();
}

// Stops at the first row that throws. Rows before it show the new record, later rows keep what
// they showed, and the lists below are still repainted.
bool TMainForm::ConfigToControls(const kvx::TConfigData& Config) {
    const auto rows = kvx::EditorControls();
    // The rows read the record through the parameter table, which hands out writable fields.
    kvx::TConfigData shown = Config;
    bool ok = true;
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TEditorControl& def = rows[i];
            QWidget* control = FEditor.FControls[i];
            // Text-like rows, and rows with no field, read no number and use 0. Every other row
            // reads its field as a number through the parameter table.
            const qint64 value = def.field.empty() || def.kind == TEditorKind::Text ||
                                         def.kind == TEditorKind::Vin ||
                                         def.kind == TEditorKind::EcallNumber
                                     ? 0
                                     : kvx::NumberOf(FieldRow(def), shown);
            switch (def.kind) {
                case TEditorKind::Check:
                    static_cast<QCheckBox*>(control)->setChecked(value != 0);
                    break;
                case TEditorKind::Number:
                case TEditorKind::ShownNumber:
                    static_cast<QSpinBox*>(control)->setValue(static_cast<int>(Clamp(value, def)));
                    break;
                case TEditorKind::Decimal:
                    static_cast<QDoubleSpinBox*>(control)->setValue(
                        kvx::Asi15ToBox(static_cast<quint16>(value)));
                    break;
                case TEditorKind::Unsigned32:
                    // Unlike the other number kinds, this value is not clamped to the row's
                    // limits.
                    static_cast<kvx::TUInt32SpinBox*>(control)->setValue(value);
                    break;
                case TEditorKind::Text:
                case TEditorKind::EcallNumber:
                    static_cast<QLineEdit*>(control)->setText(
                        kvx::CharArrayToStr(TextField(def, shown)).trimmed());
                    break;
                case TEditorKind::Vin:
                    // Only the first 17 bytes are read, so the VIN field must be at least 17 bytes
                    // long.
                    static_cast<QLineEdit*>(control)->setText(
                        kvx::CharArrayToStr(TextField(def, shown).first(17)).trimmed());
                    break;
                case TEditorKind::VehicleType:
                    // 14 and 15 are no item of the list: nothing is selected.
                    static_cast<QComboBox*>(control)->setCurrentIndex(
                        static_cast<int>(Clamp(value, def)));
                    break;
                case TEditorKind::MsdVersion: {
                    auto* combo = static_cast<QComboBox*>(control);
                    combo->setCurrentIndex(
                        kvx::MsdVersionToIndex(static_cast<quint8>(value), combo->count()));
                    // Called by hand because selecting the index that is already current emits no
                    // signal.
                    cbMSDFormatVersionChange();
                    break;
                }
                case TEditorKind::GnssRate:
                    static_cast<QComboBox*>(control)->setCurrentIndex(
                        kvx::GnssRateToIndex(static_cast<quint16>(value)));
                    break;
                case TEditorKind::GnssDatum:
                    static_cast<QComboBox*>(control)->setCurrentIndex(
                        static_cast<int>(Clamp(value, def)));
                    break;
                case TEditorKind::Bits: {
                    const auto& boxes = FEditor.FBoxes[i];
                    for (std::size_t b = 0; b < boxes.size(); ++b)
                        boxes[b]->setChecked((value & def.boxes[b].bit) != 0);
                    break;
                }
                case TEditorKind::GnssSearchMode: {
                    const auto mode = static_cast<quint16>(value);
                    // The default box is ticked when the kGnssExplicit bit is clear. The click
                    // handler must run before the ticks below, because it overwrites every
                    // constellation box with its fixed defaults.
                    FEditor.chkGnssSearchModeDefault->setChecked((mode & kvx::kGnssExplicit) == 0);
                    chkGnssSearchModeDefaultClick();
                    const kvx::TGnssShown ticks = kvx::ShowGnssSearchMode(mode, FFWCurrenVersion);
                    const auto& boxes = FEditor.FBoxes[i];
                    // Starts at 1 because box 0 is the default box, which was set above.
                    // ControlsToConfig reads it the same way.
                    for (std::size_t b = 1; b < boxes.size(); ++b)
                        boxes[b]->setChecked((ticks.ticks & def.boxes[b].bit) != 0);
                    break;
                }
                case TEditorKind::Orientation:
                    SetUnitOrientation(static_cast<int>(Clamp(value, def)));
                    break;
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "showing the configuration failed:" << error.what();
        ok = false;
    } catch (...) {
        qCWarning(lcEditor) << "showing the configuration failed";
        ok = false;
    }
    // The lists and the tsERA widget are repainted whether or not every row was shown.
    for (QWidget* widget : {static_cast<QWidget*>(FEditor.cbMSDFormatVersion),
                            static_cast<QWidget*>(FEditor.cbVehicleType),
                            static_cast<QWidget*>(FEditor.cbGNSSDataRate),
                            static_cast<QWidget*>(FEditor.cbGNSSDatum), tsERA})
        widget->update();
    return ok;
}

// Rows are written into Config in table order. When a check fails or a lookup throws, it returns
// false with the earlier rows already written.
bool TMainForm::ControlsToConfig(kvx::TConfigData& Config) {
    const auto rows = kvx::EditorControls();
    // A number still being typed (Ctrl+W or Ctrl+S with the focus in its box) counts, and its
    // box shows the value taken before anything is checked or asked. Only the box with the focus
    // can hold one: the others took theirs when they lost it.
    if (QWidget* focused = focusWidget()) {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            // Rows of step Shown are skipped here as in the loop below, so their boxes never take
            // a typed value.
            if (FEditor.FControls[i] == focused && rows[i].step != TEditorStep::Shown)
                kvx::TakeTypedNumber(focused);
        }
    }
    try {
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const TEditorControl& def = rows[i];
            QWidget* control = FEditor.FControls[i];
            // Shown rows only display a value and are never written back.
            if (def.step == TEditorStep::Shown)
                continue;
            const kvx::TParamRow& field = FieldRow(def);
            switch (def.kind) {
                case TEditorKind::Check:
                    kvx::SetNumber(field, Config, static_cast<QCheckBox*>(control)->isChecked());
                    break;
                case TEditorKind::Number:
                case TEditorKind::ShownNumber:
                    kvx::SetNumber(field, Config,
                                   Clamp(static_cast<QSpinBox*>(control)->value(), def));
                    break;
                case TEditorKind::Decimal:
                    kvx::SetNumber(
                        field, Config,
                        kvx::Asi15FromBox(static_cast<QDoubleSpinBox*>(control)->value()));
                    break;
                case TEditorKind::Unsigned32:
                    kvx::SetNumber(field, Config,
                                   static_cast<kvx::TUInt32SpinBox*>(control)->value());
                    break;
                case TEditorKind::Text:
                    // Stored as far as it fits.
                    kvx::StrToCharArray(TextField(def, Config),
                                        static_cast<QLineEdit*>(control)->text().trimmed());
                    break;
                case TEditorKind::Vin: {
                    const std::span<quint8> vin = TextField(def, Config);
                    // The first byte is cleared before anything else. An empty box, or a VIN that
                    // fails a check, therefore leaves the record marked as having no VIN, which
                    // ConfirmMissingVehicleData tests.
                    vin[0] = 0;
                    // Upper-cased before the checks, so a lower-case VIN is accepted and stored in
                    // upper case.
                    const QString text =
                        static_cast<QLineEdit*>(control)->text().trimmed().toUpper();
                    if (text.isEmpty())
                        break;
                    // The length must be exactly 17 after trimming. For example, 16 characters
                    // shows the length message followed by the text.
                    if (text.size() != 17) {
                        MsgError(
                            kvx::GetLangText("InvalidVINLength",
                                             "Неверная длина VIN кода (должно быть 17 символов)") +
                            kLineBreak + text);
                        return false;
                    }
                    if (!kvx::StrToVin(vin, text)) {
                        MsgError(kvx::GetLangText("InvalidVIN", "Неверный формат VIN кода") +
                                 kLineBreak + text);
                        return false;
                    }
                    break;
                }
                case TEditorKind::VehicleType: {
                    auto* combo = static_cast<QComboBox*>(control);
                    // The index is -1 when nothing is selected, for example after a stored type
                    // outside the list was shown.
                    const int index = combo->currentIndex();
                    if (index < 0 || index >= combo->count()) {
                        MsgError(kvx::GetLangText("PleaseSelectVehicleType",
                                                  "Пожалуйста укажите тип транспортного средства"));
                        return false;
                    }
                    // The type is written before the question, so ConfirmMissingVehicleData sees
                    // it. The VIN it sees is the new one only if the VIN row comes earlier in the
                    // table. Index 0 also counts as a missing type.
                    kvx::SetNumber(field, Config, Clamp(index, def));
                    if (!ConfirmMissingVehicleData(Config))
                        return false;
                    break;
                }
                case TEditorKind::EcallNumber: {
                    const QString number = static_cast<QLineEdit*>(control)->text().trimmed();
                    // Unlike plain text, a number that StrToCharArray reports it could not store
                    // stops the whole transfer with an error.
                    if (!kvx::StrToCharArray(TextField(def, Config), number)) {
                        MsgError(kvx::GetLangText("InvalidPhoneNumber",
                                                  "Указан неверный телефонный номер") +
                                 kLineBreak + number);
                        return false;
                    }
                    break;
                }
                case TEditorKind::MsdVersion: {
                    auto* combo = static_cast<QComboBox*>(control);
                    kvx::SetNumber(field, Config,
                                   kvx::MsdVersionFromIndex(combo->currentIndex(), combo->count()));
                    break;
                }
                case TEditorKind::GnssRate:
                    kvx::SetNumber(
                        field, Config,
                        kvx::GnssRateFromIndex(static_cast<QComboBox*>(control)->currentIndex()));
                    break;
                case TEditorKind::GnssDatum:
                    kvx::SetNumber(field, Config,
                                   Clamp(static_cast<QComboBox*>(control)->currentIndex(), def));
                    break;
                case TEditorKind::Bits:
                    kvx::SetNumber(field, Config, TickedBits(FEditor.FBoxes[i], def.boxes));
                    break;
                case TEditorKind::GnssSearchMode: {
                    const auto& boxes = FEditor.FBoxes[i];
                    // The ticks are taken from all the boxes. TakeGnssSearchMode combines them
                    // with the default box's enabled and ticked state and the firmware version.
                    const quint16 ticks = TickedBits(boxes, def.boxes);
                    // The box's own state, whatever the pages around it are set to.
                    const bool defaultEnabled = boxes[0]->isEnabledTo(boxes[0]->parentWidget());
                    kvx::SetNumber(field, Config,
                                   kvx::TakeGnssSearchMode(defaultEnabled, boxes[0]->isChecked(),
                                                           ticks, FFWCurrenVersion));
                    break;
                }
                case TEditorKind::Orientation:
                    // The orientation comes from the stored value, not from a widget.
                    kvx::SetNumber(field, Config, Clamp(FEditor.FUnitOrientation, def));
                    break;
            }
        }
    } catch (const std::exception& error) {
        qCWarning(lcEditor) << "taking the configuration back failed:" << error.what();
        return false;
    } catch (...) {
        qCWarning(lcEditor) << "taking the configuration back failed";
        return false;
    }
    return true;
}

// Returns true without asking when both VIN and type are present. Otherwise it returns the user's
// answer. For example, an empty VIN with type 3 names only the VIN, then warns about passive mode
// and asks whether to continue.
bool TMainForm::ConfirmMissingVehicleData(const kvx::TConfigData& Config) {
    const bool noVin = Config.vehicle_vin[0] == 0;
    const bool noType = Config.vehicle_type == 0;
    if (!noVin && !noType)
        return true;
    const QString missing =
        noVin && noType ? kvx::GetLangText("MissingVehicleTypeAndVIN",
                                           "Не указаны VIN код и тип транспортного средства!")
        : noVin         ? kvx::GetLangText("MissingVehicleVIN", "Не указан VIN код!")
                        : kvx::GetLangText("MissingVehicleType", "Не указан тип транспортного средства!");
    return MsgConfirmation(
        missing + kLineBreak +
        kvx::GetLangText(
            "WorkInPassiveMode",
            "Без указания данных параметров устройство будет работать в пассивном режиме.") +
        kLineBreak + kLineBreak + kvx::GetLangText("DoYouWantContinue", "Вы хотите продолжить?"));
}

// Firmware without a default search mode disables the default box, and its tick then counts for
// nothing. Each call resets the ticks to a fixed set, so a click discards any constellations
// chosen by hand.
void TMainForm::chkGnssSearchModeDefaultClick() {
    kvx::EditorPart& e = FEditor;
    const bool enabled = kvx::GnssDefaultAvailable(FFWCurrenVersion);
    e.chkGnssSearchModeDefault->setEnabled(enabled);
    const bool useDefault = e.chkGnssSearchModeDefault->isChecked() && enabled;
    for (QCheckBox* box : {e.chkGPS, e.chkGALILEO, e.chkBEIDOU, e.chkQZSS})
        box->setEnabled(!useDefault);
    // GLONASS is always ticked and never free to change.
    e.chkGLONASS->setEnabled(false);
    e.chkGLONASS->setChecked(true);
    e.chkGPS->setChecked(true);
    e.chkGALILEO->setChecked(true);
    e.chkBEIDOU->setChecked(false);
    e.chkQZSS->setChecked(false);
}

// Uses the same enabling rule as the click handler but leaves the ticks as they are. For example,
// without firmware support all four boxes are free even with the default box ticked.
void TMainForm::ApplyGnssSearchModeRule() {
    kvx::EditorPart& e = FEditor;
    const bool enabled = kvx::GnssDefaultAvailable(FFWCurrenVersion);
    e.chkGnssSearchModeDefault->setEnabled(enabled);
    const bool free = !enabled || !e.chkGnssSearchModeDefault->isChecked();
    for (QCheckBox* box : {e.chkGPS, e.chkGALILEO, e.chkBEIDOU, e.chkQZSS})
        box->setEnabled(free);
}

// The other-energy box is locked only while list item 1 is selected.
void TMainForm::cbMSDFormatVersionChange() {
    FEditor.chkEnergyOther->setEnabled(FEditor.cbMSDFormatVersion->currentIndex() != 1);
}
