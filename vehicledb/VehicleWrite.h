#pragma once

#include <QDateTime>
#include <QString>
#include <array>

namespace kvx {

// The seven fuel types in the order their names are joined.
inline constexpr int kFuelTypeCount = 7;
using FuelFlags = std::array<bool, kFuelTypeCount>;

// What the vehicle write takes from the window, as the controls show it.
struct VehicleInputs {
    QString vin;
    int typeIndex = -1;  // the selected entry of the vehicle-type list
    int typeCount = 0;   // the number of its entries
    QString typeText;    // the selected entry's text
    FuelFlags fuel{};    // ticked boxes: gasoline, diesel, CNG, LPG, electrical, hydrogen, other
    QString imei;
    QString iccid;
    QString brand;
    QString model;
    QString color;
};

// The message boxes the vehicle write shows; the window puts them over itself.
class VehicleWriteUi {
public:
    virtual ~VehicleWriteUi() = default;
    virtual void Error(const QString& text) = 0;
    // A question in the form of an error box (Yes/No, Yes the default); true on Yes.
    virtual bool AskContinue(const QString& text) = 0;
    // A confirmation (Yes/No); true on Yes.
    virtual bool Confirm(const QString& text) = 0;
    virtual void Information(const QString& text) = 0;
};

enum class VehicleWriteResult {
    Refused,         // the VIN or the vehicle type was refused
    Declined,        // the user answered No to a question
    Failed,          // the database could not be created or written; the error was shown
    Written,         // a row was inserted or updated
    NothingChanged,  // the statement changed no row
};

// The VIN as stored: upper case, no blanks at either end.
QString NormalizeVin(const QString& text);
// 17 characters of 0-9 and A-Z without I, O and Q.
bool IsValidVin(const QString& vin);
// The names of the ticked fuel types, in the current language, joined by ", ".
QString FuelText(const FuelFlags& fuel);
// An IMEI or ICCID as it is stored: trimmed, and empty when the unit gave no usable value.
QString StoredIdentity(const QString& shown);

// Checks the inputs, asks what the user must decide, creates the database file when the user
// agrees, and inserts the vehicle's row or updates the row of its VIN, dated now (the moment of
// the write when now is invalid).
VehicleWriteResult WriteVehicleRecord(const VehicleInputs& inputs, const QString& databasePath,
                                      VehicleWriteUi& ui, const QDateTime& now);

}  // namespace kvx
