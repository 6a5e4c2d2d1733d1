#pragma once

#include <QDateTime>
#include <QString>
#include <functional>

#include "vehicledb/Sqlite.h"

namespace kvx {

// One row of the table "cars": every value is stored as text.
struct VehicleRecord {
    QString vin;
    QString date;  // local time, kDateTextFormat
    QString iccid;
    QString imei;
    QString type;
    QString brand;  // column "marka"
    QString model;
    QString color;
    QString fuel;

    friend bool operator==(const VehicleRecord&, const VehicleRecord&) = default;
};

// The form of the stored dates; texts of this form sort as the dates do.
inline constexpr char kDateTextFormat[] = "yyyy-MM-dd HH:mm:ss";
QString DateText(const QDateTime& time);

inline constexpr char kCreateCarsSql[] =
    "CREATE TABLE cars(vin TEXT, date DATETIME, iccid TEXT, imei TEXT, type TEXT, marka TEXT, "
    "model TEXT, color TEXT, fuel TEXT)";

// The schema version (PRAGMA user_version) this program writes; a file with a higher one comes
// from a newer program and is only read.
inline constexpr int kCarsSchemaVersion = 0;

// The vehicle database file "database.db", open for one operation. Every failure throws
// EDatabaseError with the database layer's text.
class TVehicleDatabase {
public:
    // Whether the file at path is a database already: it holds at least one table. A missing
    // file, an empty one and one without any table (what a creation cut short may leave) are
    // not; a file that cannot be looked into counts as one, so that using it says why.
    static bool IsCreated(const QString& path);

    // Creates the file holding the empty table. It is built under a temporary name beside path
    // and then renamed to path, so that a creation cut short (a crash, a kill) leaves no file
    // at path. A file there that IsCreated (made by another instance a moment ago) is left as it
    // is; one that is not is replaced, together with any journal of it.
    static void Create(const QString& path);

    // Opens an existing file; a missing file is an error, never created.
    explicit TVehicleDatabase(const QString& path);

    // Refuses (throws) a file written by a newer program, before anything is changed in it.
    void RequireWritableSchema();

    qint64 CountVin(const QString& vin);
    // Both return the number of rows changed.
    int Update(const VehicleRecord& record);
    int Insert(const VehicleRecord& record);
    // Every row dated from..to, both ends included, newest first; each row is handed over as it
    // is read, so the rows read before a failure are kept by the caller.
    void ListRange(const QDateTime& from, const QDateTime& to,
                   const std::function<void(VehicleRecord&&)>& row);
    // Removes every row of the VIN; returns how many.
    int DeleteVin(const QString& vin);

private:
    SqliteConnection db_;
};

}  // namespace kvx
