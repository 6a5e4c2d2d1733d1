/*
 * Builds reproducible, realistic vehicle rows from a seeded std::mt19937 and can store them in a
 * new database file. SampleVehicles draws a make, VIN characters, ICCID and IMEI digits, a type, a
 * model, a colour and a fuel for each row in a fixed order. The same seed therefore yields the
 * same rows, and any change to the order of draws changes every row after it. Dates are spaced
 * evenly backwards from newest. WriteSampleDatabase creates the file with the database's own
 * schema and inserts all rows inside one transaction.
 */
#include "SampleVehicles.h"

#include <random>

#include "vehicledb/Sqlite.h"

namespace kvxtest {

namespace {

struct Make {
    const char* brand;
    std::vector<const char*> models;
};

// Built once on first use; each make's model list is indexed only with that make's own size.
const std::vector<Make>& Makes() {
    static const std::vector<Make> kMakes = {
        {"Lada", {"Vesta", "Granta", "Niva Travel", "Largus", "XRAY"}},
        {"ГАЗ", {"Газель Next", "Соболь", "Валдай"}},
        {"УАЗ", {"Патриот", "Хантер", "Профи"}},
        {"КамАЗ", {"5490", "65115", "43118"}},
        {"Москвич", {"3", "3e", "6"}},
        {"Evolute", {"i-Pro", "i-Joy"}},
        {"ПАЗ", {"3205", "Вектор Next"}},
        {"Урал", {"Next", "4320"}},
    };
    return kMakes;
}

const char* const kColors[] = {"Белый",  "Черный",    "Серебристый", "Синий",
                               "Серый",  "Красный",   "Зеленый",     "Голубой",
                               "Желтый", "Оранжевый", "Вишнёвый",    "Бежевый металлик"};
const char* const kTypes[] = {"Пассажирский (Class M1)", "Легкая грузовая машина (Class N1)",
                              "Тяжелая грузовая машина (Class N3)", "Автобус (Class M3)"};
// The empty last entry gives some rows an empty fuel.
const char* const kFuels[] = {"Бензин", "Дизель", "Бензин, Сжиженный природный газ (CNG)",
                              "Электричество", ""};

// Returns count decimal digits; each one is drawn from the shared generator, so it advances the
// row sequence.
QString Digits(std::mt19937& random, int count) {
    QString text;
    std::uniform_int_distribution<int> digit(0, 9);
    for (int i = 0; i < count; ++i)
        text += QChar(u'0' + digit(random));
    return text;
}

}  // namespace

std::vector<kvx::VehicleRecord> SampleVehicles(int count, const QDateTime& newest, int stepSeconds,
                                               unsigned seed) {
    // Contains the digits and capital letters except I, O and Q: 33 characters.
    static const QString kVinChars = QStringLiteral("0123456789ABCDEFGHJKLMNPRSTUVWXYZ");
    std::mt19937 random(seed);
    std::vector<kvx::VehicleRecord> rows;
    rows.reserve(size_t(count));
    for (int n = 0; n < count; ++n) {
        const Make& make = Makes()[random() % Makes().size()];
        // A world maker code and a serial part that keeps every VIN distinct.
        QString vin = QStringLiteral("XTA");
        // The prefix, 8 random characters and the 6-digit zero-padded row number make 17
        // characters. The serial keeps VINs distinct and that long for up to 1,000,000 rows.
        std::uniform_int_distribution<int> pick(0, int(kVinChars.size()) - 1);
        for (int i = 0; i < 8; ++i)
            vin += kVinChars[pick(random)];
        vin += QStringLiteral("%1").arg(n, 6, 10, QLatin1Char('0'));
        kvx::VehicleRecord row;
        row.vin = vin;
        // Row n is n × stepSeconds earlier: with n = 499 and 60 seconds that is 29,940 s, or 8 h
        // 19 min, so 12:00:00 becomes 03:41:00.
        row.date = kvx::DateText(newest.addSecs(-qint64(n) * stepSeconds));
        // 6 + 13 = 19 digits for the ICCID; the IMEI below is 2 + 13 = 15.
        row.iccid = QStringLiteral("897010") + Digits(random, 13);
        row.imei = QStringLiteral("86") + Digits(random, 13);
        row.type = QString::fromUtf8(kTypes[random() % std::size(kTypes)]);
        row.brand = QString::fromUtf8(make.brand);
        row.model = QString::fromUtf8(make.models[random() % make.models.size()]);
        row.color = QString::fromUtf8(kColors[random() % std::size(kColors)]);
        row.fuel = QString::fromUtf8(kFuels[random() % std::size(kFuels)]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The target is created first and then opened in Existing mode.
void WriteSampleDatabase(const QString& path, const std::vector<kvx::VehicleRecord>& rows) {
    kvx::TVehicleDatabase::Create(path);
    kvx::SqliteConnection db(path, kvx::SqliteConnection::OpenMode::Existing);
    // One transaction around all inserts, so the rows are committed together rather than one sync
    // per row.
    db.Exec("BEGIN");
    kvx::SqliteStatement insert(db,
                                "INSERT INTO cars(vin, date, iccid, imei, type, marka, model, "
                                "color, fuel) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // The brand is written into the marka column; the values follow the column order of the
    // INSERT.
    for (const kvx::VehicleRecord& r : rows)
        insert.Execute({r.vin, r.date, r.iccid, r.imei, r.type, r.brand, r.model, r.color, r.fuel});
    db.Exec("COMMIT");
}

}  // namespace kvxtest
