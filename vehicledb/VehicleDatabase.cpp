#include "vehicledb/VehicleDatabase.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>

#include "ui/Language.h"

namespace kvx {

QString DateText(const QDateTime& time) {
    return time.toString(QLatin1String(kDateTextFormat));
}

void TVehicleDatabase::Create(const QString& path) {
    // The name is claimed before anything is written: a file that another instance of the tool
    // created since the caller looked (while its question was open, say) is left alone with its
    // rows, and only a file claimed here is removed when its table cannot be made.
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno == EEXIST)
        return;
    const bool claimed = fd >= 0;
    if (claimed)
        ::close(fd);
    try {
        SqliteConnection db(path, SqliteConnection::OpenMode::Create);
        // One transaction: the file holds the table, or nothing was committed to it.
        db.Exec("BEGIN IMMEDIATE");
        db.Exec(kCreateCarsSql);
        db.Exec("COMMIT");
    } catch (const EDatabaseError&) {
        if (claimed) {
            QFile::remove(path);
            QFile::remove(path + QStringLiteral("-journal"));
        }
        throw;
    }
}

TVehicleDatabase::TVehicleDatabase(const QString& path)
    : db_(path, SqliteConnection::OpenMode::Existing) {}

void TVehicleDatabase::RequireWritableSchema() {
    SqliteStatement version(db_, "PRAGMA user_version");
    const qint64 found = version.Step() ? version.Int(0) : 0;
    if (found > kCarsSchemaVersion) {
        throw EDatabaseError(
            GetLangText(QStringLiteral("DatabaseNewerSchema"),
                        QStringLiteral("Файл базы данных создан более новой версией программы "
                                       "(версия схемы %1) и не может быть изменён."))
                .arg(found));
    }
}

qint64 TVehicleDatabase::CountVin(const QString& vin) {
    SqliteStatement count(db_, "SELECT COUNT(*) FROM cars WHERE vin = :vin");
    count.Bind({vin});
    return count.Step() ? count.Int(0) : 0;
}

int TVehicleDatabase::Update(const VehicleRecord& r) {
    SqliteStatement update(db_,
                           "UPDATE cars SET date = :date, iccid = :iccid, imei = :imei, "
                           "type = :type, marka = :marka, model = :model, color = :color, "
                           "fuel = :fuel WHERE vin = :vin");
    return update.Execute(
        {r.date, r.iccid, r.imei, r.type, r.brand, r.model, r.color, r.fuel, r.vin});
}

int TVehicleDatabase::Insert(const VehicleRecord& r) {
    SqliteStatement insert(db_,
                           "INSERT INTO cars(vin, date, iccid, imei, type, marka, model, color, "
                           "fuel) VALUES(:vin, :date, :iccid, :imei, :type, :marka, :model, "
                           ":color, :fuel)");
    return insert.Execute(
        {r.vin, r.date, r.iccid, r.imei, r.type, r.brand, r.model, r.color, r.fuel});
}

void TVehicleDatabase::ListRange(const QDateTime& from, const QDateTime& to,
                                 const std::function<void(VehicleRecord&&)>& row) {
    // The columns are named, so a file with more columns, or in another order, reads the same.
    SqliteStatement select(db_,
                           "SELECT vin, date, iccid, imei, type, marka, model, color, fuel "
                           "FROM cars WHERE date BETWEEN :from AND :to ORDER BY date DESC");
    select.Bind({DateText(from), DateText(to)});
    while (select.Step()) {
        row(VehicleRecord{select.Text(0), select.Text(1), select.Text(2), select.Text(3),
                          select.Text(4), select.Text(5), select.Text(6), select.Text(7),
                          select.Text(8)});
    }
}

int TVehicleDatabase::DeleteVin(const QString& vin) {
    SqliteStatement remove(db_, "DELETE FROM cars WHERE vin = :vin");
    return remove.Execute({vin});
}

}  // namespace kvx
