// The parameter table: one row per field of TConfigData, in the order of the record, tying the
// field to the name under which the unit and the configuration files know it, with its kind,
// built-in default, file rule and the form in which the unit reports it. The editor, the device
// read and write and the file reader and writer all walk this one table.
#pragma once

#include <QStringView>
#include <QtGlobal>
#include <span>
#include <string_view>
#include <variant>

#include "config/ConfigData.h"

namespace kvx {

// The site defaults: the telematics server's endpoint and the telephone number for test calls
// and for the MSD by SMS.
inline constexpr std::string_view kSiteServerAddress = "203.0.113.10:7001";
inline constexpr std::string_view kSiteTelephoneNumber = "+79000000112";

enum class TFieldKind : quint8 { U8, U16, U32, U64, I32, Text };

// Who carries a field by its parameter name.
enum class TParamCarrier : quint8 {
    UnitAndFile,  // the unit's parameter commands and configuration files
    FileOnly,     // files only (the user name and password parts of an access point)
    UnitOnly,     // the unit only (its identity values)
    None,         // nobody: the record carries it and nothing sets it
};

// How the file reader stores a value and the file writer writes it; min and max give the range.
enum class TFileRule : quint8 {
    Range,        // clamped into min..max, read and written
    Flag,         // any number but 0 is 1
    GnssRate,     // 1, 2, 5 or 10; anything else is 1
    SignedRange,  // read as a signed number, clamped into min..max
    LowBits,      // no range: cut to the field's width (max is the width's largest value)
    ClearBit31,   // bit 31 cleared
    SimPin,       // read: above max gives 0; written clamped into min..max
    ReadRange,    // read clamped into min..max; written as held
    Text,         // at most max characters, cut before the first above code 255
    Vin,          // read as a text of the field's size, then cut to max characters
    None,         // not in files
};

// The form in which the unit reports the parameter's value (the parser a get uses).
enum class TValueForm : quint8 { None, U8, U16, U32, U64, I32, V8P8, V8P8P16, Str, APN };

// How a value read from the unit is stored, after it converted strictly in its form.
enum class TReadRule : quint8 {
    File,         // the file rule (clamp, flag, rate)
    AsRead,       // stored as read
    ClampSimPin,  // clamped into 0..1999999999 (a larger value becomes the bound, not 0)
    Vin,          // up to 19 characters; the first 17 and a NUL fill the first 18 bytes
};

// A field of one record.
using TFieldRef = std::variant<quint8*, quint16*, quint32*, quint64*, qint32*, std::span<quint8>>;

struct TParamRow {
    std::string_view field;  // "tracker.fix_interval"
    TFieldRef (*ref)(TConfigData& config);
    std::string_view name;       // parameter name; empty when none
    std::string_view fileAlias;  // a second name the file reader takes; empty when none
    TFieldKind kind;
    int textSize;  // bytes of a text field, 0 for numbers
    TParamCarrier carrier;
    quint64 defaultNumber;
    std::string_view defaultText;
    TFileRule fileRule;
    qint64 min;
    qint64 max;
    TValueForm form;
    TReadRule readRule;

    bool IsText() const { return kind == TFieldKind::Text; }
    bool OnUnit() const {
        return carrier == TParamCarrier::UnitAndFile || carrier == TParamCarrier::UnitOnly;
    }
    bool InFiles() const {
        return carrier == TParamCarrier::UnitAndFile || carrier == TParamCarrier::FileOnly;
    }
};

// Every field of the record, in its order.
std::span<const TParamRow> ParamTable();

// The row whose parameter name (or file alias) is `name`, ASCII letter case ignored; nullptr
// when none.
const TParamRow* FindParam(QStringView name);
// The row of the field written as in TParamRow::field; nullptr when none.
const TParamRow* FindField(std::string_view field);

// The field of `row` in `config`.
inline TFieldRef FieldOf(const TParamRow& row, TConfigData& config) {
    return row.ref(config);
}
// A number field's value, widened (an I32 field sign-extended); 0 for a text field.
qint64 NumberOf(const TParamRow& row, const TConfigData& config);
// Stores `value` cut to the field's width; nothing for a text field.
void SetNumber(const TParamRow& row, TConfigData& config, qint64 value);
// A text field's bytes; empty for a number field.
std::span<const quint8> TextOf(const TParamRow& row, const TConfigData& config);

// Fills `config` with the built-in defaults of the table; every other byte is zero.
void SetDefaultConfig(TConfigData& config);

}  // namespace kvx
