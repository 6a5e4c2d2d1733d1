#include "vehicledb/VehicleWrite.h"

#include <QFileInfo>
#include <QLoggingCategory>

#include "text/LangText.h"
#include "vehicledb/VehicleDatabase.h"
#include "vehicledb/VehicleDbLog.h"

namespace kvx {

namespace {

const QString kCrLf = QStringLiteral("\r\n");

// Which identity values are missing, and the question that goes with it.
QString MissingIdentityQuestion(const QString& imei, const QString& iccid) {
    // Both-empty is tested first so that it gets the joint message; an empty result means nothing
    // is missing, and the caller then asks nothing.
    if (imei.isEmpty() && iccid.isEmpty())
        return kvx::GetLangText("EmptyIMEIandICCID", "IMEI и ICCID пусты!");
    if (imei.isEmpty())
        return kvx::GetLangText("EmptyIMEI", "IMEI пуст!");
    if (iccid.isEmpty())
        return kvx::GetLangText("EmptyICCID", "ICCID пуст!");
    return {};
}

}  // namespace

QString NormalizeVin(const QString& text) {
    // Example: " 1hgcm82633a004352 " becomes "1HGCM82633A004352", so a blank-only VIN reaches the
    // empty check as empty.
    return text.toUpper().trimmed();
}

// Exactly 17 characters, each an ASCII digit or a letter A–Z other than I, O and Q; 16 characters,
// or a letter O, are refused.
bool IsValidVin(const QString& vin) {
    if (vin.size() != 17)
        return false;
    for (const QChar c : vin) {
        const bool digit = c >= u'0' && c <= u'9';
        const bool letter = c >= u'A' && c <= u'Z' && c != u'I' && c != u'O' && c != u'Q';
        if (!digit && !letter)
            return false;
    }
    return true;
}

QString FuelText(const FuelFlags& fuel) {
    struct Name {
        const char* key;
        const char* builtin;
    };
    // The order must match kFuelBoxes in VehicleInputs, since both index the same FuelFlags entry;
    // e.g. entries 0 and 4 set give the Gasoline and Electrical texts joined by ", ", and none set
    // gives an empty text.
    static constexpr Name kNames[kFuelTypeCount] = {
        {"Gasoline", "Бензин"},
        {"Diesel", "Дизель"},
        {"CompressedGas", "Сжиженный природный газ (CNG)"},
        {"LiquefiedGas", "Жидкий пропан (LPG)"},
        {"Electrical", "Электричество"},
        {"Hydrogen", "Водород"},
        {"Other", "Другое"},
    };
    QStringList names;
    for (int i = 0; i < kFuelTypeCount; ++i) {
        if (fuel[size_t(i)])
            names << kvx::GetLangText(kNames[i].key, kNames[i].builtin);
    }
    return names.join(QStringLiteral(", "));
}

QString StoredIdentity(const QString& shown) {
    const QString value = shown.trimmed();
    // "???" is what identification shows when the unit answered without a value.
    return value == QStringLiteral("???") ? QString() : value;
}

VehicleWriteResult WriteVehicleRecord(const VehicleInputs& inputs, const QString& databasePath,
                                      VehicleWriteUi& ui, const QDateTime& now) {
    const QString vin = NormalizeVin(inputs.vin);
    if (vin.isEmpty()) {
        ui.Error(kvx::GetLangText("PleaseEnterVIN", "Пожалуйста введите VIN!"));
        return VehicleWriteResult::Refused;
    }
    if (!IsValidVin(vin)) {
        ui.Error(kvx::GetLangText("InvalidVIN", "Неверный формат VIN!"));
        return VehicleWriteResult::Refused;
    }
    // Example: typeIndex -1, when no type is chosen, or one past the count, is refused before
    // anything is asked.
    if (inputs.typeIndex < 0 || inputs.typeIndex >= inputs.typeCount) {
        ui.Error(kvx::GetLangText("PleaseSelectVehicleType",
                                  "Пожалуйста укажите тип транспортного средства!"));
        return VehicleWriteResult::Refused;
    }

    // The fields follow VehicleRecord's declared order; the date stays empty until just before the
    // statement runs, so it records the time after every question was answered.
    VehicleRecord record{vin,
                         QString(),
                         StoredIdentity(inputs.iccid),
                         StoredIdentity(inputs.imei),
                         inputs.typeText,
                         inputs.brand.trimmed(),
                         inputs.model.trimmed(),
                         inputs.color.trimmed(),
                         FuelText(inputs.fuel)};

    const QString missing = MissingIdentityQuestion(record.imei, record.iccid);
    if (!missing.isEmpty() &&
        !ui.AskContinue(missing + kCrLf + kCrLf +
                        kvx::GetLangText("DoYouWantContinue", "Вы хотите продолжить?")))
        return VehicleWriteResult::Declined;

    // A file that holds nothing (a creation cut short) is no database yet: it is created anew.
    if (!TVehicleDatabase::IsCreated(databasePath)) {
        if (!ui.Confirm(kvx::GetLangText("DatabaseNotExists", "Нет файла базы данных!") + kCrLf +
                        kvx::GetLangText("DatabaseCreatePrompt", "Создать?!")))
            return VehicleWriteResult::Declined;
        try {
            TVehicleDatabase::Create(databasePath);
        } catch (const EDatabaseError& e) {
            qCWarning(lcVehicleDb) << "creating the database failed:" << e.Message();
            ui.Error(
                kvx::GetLangText("DatabaseCreateFailed", "Ошибка создания файла базы данных!") +
                kCrLf + e.Message());
            return VehicleWriteResult::Failed;
        }
        // Existence is checked once more after Create returns, before the file is opened as an
        // existing one.
        if (!QFileInfo::exists(databasePath)) {
            ui.Error(kvx::GetLangText("DatabaseNotExists", "Нет файла базы данных!"));
            return VehicleWriteResult::Failed;
        }
    }

    // Opening, the schema check, the count and the update or insert share this handler, so any
    // EDatabaseError among them ends as Failed with its text shown.
    try {
        TVehicleDatabase db(databasePath);
        // Runs before any change, so a file from a newer schema is left untouched.
        db.RequireWritableSchema();
        // A valid now is used as given; an invalid one, as the button passes, means the current
        // local time.
        const auto dated = [&] {
            return DateText(now.isValid() ? now : QDateTime::currentDateTime());
        };
        int changed = 0;
        // An existing VIN needs consent, and Update then rewrites every row carrying that VIN.
        if (db.CountVin(vin) != 0) {
            if (!ui.Confirm(kvx::GetLangText("RecordAlreadyExist", "Такая запись уже существует!") +
                            kCrLf + kvx::GetLangText("DoYouWantUpdate", "Хотите обновить?")))
                return VehicleWriteResult::Declined;
            record.date = dated();
            changed = db.Update(record);
        } else {
            record.date = dated();
            changed = db.Insert(record);
        }
        // A statement that touched no row returns NothingChanged without any message.
        if (changed < 1)
            return VehicleWriteResult::NothingChanged;
    } catch (const EDatabaseError& e) {
        qCWarning(lcVehicleDb) << "writing the vehicle failed:" << e.Message();
        ui.Error(kvx::GetLangText("AddRecordFailed", "Ошибка записи в базу данных...") + kCrLf +
                 e.Message());
        return VehicleWriteResult::Failed;
    }
    ui.Information(kvx::GetLangText("AddRecordSuccess", "Запись успешно добавлена."));
    return VehicleWriteResult::Written;
}

}  // namespace kvx
