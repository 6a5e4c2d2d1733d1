// The database file and its statements, checked through the sqlite3 shell as another program
// sees the file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

#include "DbTestSupport.h"
#include "SampleVehicles.h"
#include "support/SmallFileSystem.h"
#include "support/TempDir.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/VehicleDatabase.h"
#include "vehicledb/VehicleList.h"

namespace {

using kvx::TVehicleDatabase;
using kvx::VehicleRecord;
using kvxtest::At;

class VehicleDatabaseTest : public ::testing::Test {
protected:
    // Only the VIN and date vary between rows; every other column gets fixed values so that whole
    // records can be compared.
    VehicleRecord Row(const QString& vin, const char* date) {
        return {vin,
                QLatin1String(date),
                QStringLiteral("8970101"),
                QStringLiteral("8612"),
                QStringLiteral("Пассажирский (Class M1)"),
                QStringLiteral("Lada"),
                QStringLiteral("Vesta"),
                QStringLiteral("Белый"),
                QStringLiteral("Бензин")};
    }
    std::vector<VehicleRecord> List(TVehicleDatabase& db, const char* from, const char* to) {
        std::vector<VehicleRecord> rows;
        // ListRange hands each row to the callback, and the rows are collected in the order it
        // delivers them.
        db.ListRange(At(from), At(to), [&](VehicleRecord&& r) { rows.push_back(std::move(r)); });
        return rows;
    }

    kvxtest::TempDir dir;
    // Each test gets its own temporary folder, so the database path never exists before a test
    // creates it.
    QString path = dir.file(QStringLiteral("database.db"));
};

// The schema is read back through the sqlite3 shell, so the table must match byte for byte what
// another program would see.
TEST_F(VehicleDatabaseTest, CreatedFileHoldsExactlyTheTable) {
    TVehicleDatabase::Create(path);
    EXPECT_EQ(kvxtest::SqliteShell(path, QStringLiteral(".schema\n")),
              QStringLiteral("CREATE TABLE cars(vin TEXT, date DATETIME, iccid TEXT, imei TEXT, "
                             "type TEXT, marka TEXT, model TEXT, color TEXT, fuel TEXT);\n"));
    EXPECT_EQ(kvxtest::SqliteShell(path, QStringLiteral("PRAGMA encoding;\n")),
              QStringLiteral("UTF-8\n"));
}

// Another instance of the tool created the file while this one asked whether to create it: the
// other file and its rows stay.
TEST_F(VehicleDatabaseTest, CreatingOverAFileMadeMeanwhileKeepsIt) {
    TVehicleDatabase::Create(path);
    {
        // The inner block closes this connection before Create is called a second time on the same
        // file.
        TVehicleDatabase db(path);
        ASSERT_EQ(db.Insert(Row(QStringLiteral("KEEP"), "2025-03-07 09:05:41")), 1);
    }
    // Create over an existing database neither throws nor replaces it; the row written earlier is
    // still counted afterwards.
    EXPECT_NO_THROW(TVehicleDatabase::Create(path));
    TVehicleDatabase db(path);
    EXPECT_EQ(db.CountVin(QStringLiteral("KEEP")), 1);
}

// Insert, Update and DeleteVin return the number of affected rows, so a VIN that matches nothing
// gives 0.
TEST_F(VehicleDatabaseTest, InsertCountUpdateDelete) {
    TVehicleDatabase::Create(path);
    TVehicleDatabase db(path);
    EXPECT_EQ(db.CountVin(QStringLiteral("A")), 0);
    EXPECT_EQ(db.Insert(Row(QStringLiteral("A"), "2025-03-07 09:05:41")), 1);
    EXPECT_EQ(db.Insert(Row(QStringLiteral("B"), "2025-03-07 10:00:00")), 1);
    EXPECT_EQ(db.CountVin(QStringLiteral("A")), 1);

    VehicleRecord changed = Row(QStringLiteral("A"), "2025-03-08 11:00:00");
    // A semicolon and double quotes check that values travel as bound parameters and come back
    // unchanged.
    changed.color = QStringLiteral("Черный; \"матовый\"");
    EXPECT_EQ(db.Update(changed), 1);
    EXPECT_EQ(db.Update(Row(QStringLiteral("Z"), "2025-03-08 11:00:00")), 0);
    const auto rows = List(db, "2025-01-01 00:00:00", "2025-12-31 23:59:59");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], changed);  // newest first, every column as written
    EXPECT_EQ(rows[1].vin, QStringLiteral("B"));

    EXPECT_EQ(db.DeleteVin(QStringLiteral("A")), 1);
    // Deleting again finds nothing, so the count is 0 rather than an error.
    EXPECT_EQ(db.DeleteVin(QStringLiteral("A")), 0);
    EXPECT_EQ(db.CountVin(QStringLiteral("A")), 0);
}

// Rows exactly on both ends are included, and rows one second outside either end are left out:
// three of the five dates.
TEST_F(VehicleDatabaseTest, RangeIncludesBothEndsToTheSecond) {
    TVehicleDatabase::Create(path);
    TVehicleDatabase db(path);
    for (const char* date : {"2025-03-06 23:59:59", "2025-03-07 00:00:00", "2025-03-08 12:00:00",
                             "2025-03-09 23:59:59", "2025-03-10 00:00:00"})
        db.Insert(Row(QString::fromLatin1(date), date));
    const auto rows = List(db, "2025-03-07 00:00:00", "2025-03-09 23:59:59");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].date, QStringLiteral("2025-03-09 23:59:59"));
    EXPECT_EQ(rows[2].date, QStringLiteral("2025-03-07 00:00:00"));
    // A range whose start is later than its end yields no rows rather than an error.
    EXPECT_TRUE(List(db, "2025-03-09 00:00:00", "2025-03-08 00:00:00").empty());
    EXPECT_TRUE(List(db, "2024-01-01 00:00:00", "2024-12-31 23:59:59").empty());
}

// The dates are fixed-width text, so text order is time order: 2025-09-30 sorts before 2025-10-01,
// and both before 2026-01-01.
TEST_F(VehicleDatabaseTest, DatesSortAsText) {
    TVehicleDatabase::Create(path);
    TVehicleDatabase db(path);
    db.Insert(Row(QStringLiteral("A"), "2025-10-01 08:00:00"));
    db.Insert(Row(QStringLiteral("B"), "2025-09-30 23:00:00"));
    db.Insert(Row(QStringLiteral("C"), "2026-01-01 00:00:00"));
    EXPECT_EQ(kvxtest::SqliteShell(path, QStringLiteral("SELECT vin FROM cars ORDER BY date;\n")),
              QStringLiteral("B\nA\nC\n"));
    EXPECT_EQ(kvx::DateText(At("2025-03-07 09:05:41")), QStringLiteral("2025-03-07 09:05:41"));
}

// Rows of a file that another tool wrote (duplicates, NULLs, more columns) read as text.
TEST_F(VehicleDatabaseTest, RowsOfOtherWritersReadAsText) {
    kvxtest::SqliteShell(
        path, QStringLiteral("CREATE TABLE cars(extra TEXT, vin TEXT, date DATETIME, iccid "
                             "TEXT, imei TEXT, type TEXT, marka TEXT, model TEXT, color "
                             "TEXT, fuel TEXT);\n"
                             "INSERT INTO cars(vin, date) VALUES('A', '2025-03-07 10:00:00');\n"
                             "INSERT INTO cars(vin, date) VALUES('A', '2025-03-07 11:00:00');\n"));
    TVehicleDatabase db(path);
    const auto rows = List(db, "2025-03-07 00:00:00", "2025-03-07 23:59:59");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].vin, QStringLiteral("A"));
    EXPECT_TRUE(rows[0].iccid.isEmpty());
    EXPECT_EQ(db.DeleteVin(QStringLiteral("A")), 2);
}

TEST_F(VehicleDatabaseTest, OpeningNeverCreatesAFile) {
    // Opening a missing path throws and must not leave an empty file at that path.
    EXPECT_THROW(TVehicleDatabase{path}, kvx::EDatabaseError);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// A table that could not be created leaves no file behind, which would make every later write
// fail for want of the table.
TEST_F(VehicleDatabaseTest, FailedCreateLeavesNoFile) {
    // A folder where the file's journal stands cannot be cleared away, and a journal there would
    // be played back into the new file.
    QDir().mkpath(path + QStringLiteral("-journal"));
    // Create has to throw here; reaching the next line means the blocked journal went unnoticed.
    try {
        TVehicleDatabase::Create(path);
        FAIL() << "created without a journal";
    } catch (const kvx::EDatabaseError& e) {
        EXPECT_FALSE(e.Message().isEmpty());
    }
    // After the failure neither a database file remains nor has the blocking folder been removed.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(path + QStringLiteral("-journal")).isDir());
}

TEST_F(VehicleDatabaseTest, NewerSchemaIsRefusedBeforeAnyChange) {
    TVehicleDatabase::Create(path);
    // The version is raised by the shell, outside the tool, to stand for a file written by a newer
    // program.
    kvxtest::SqliteShell(path, QStringLiteral("PRAGMA user_version = 3;\n"));
    // Opening still succeeds; only the check for writing refuses, and its message carries the
    // file's version number.
    TVehicleDatabase db(path);
    try {
        db.RequireWritableSchema();
        FAIL() << "a newer file was accepted for writing";
    } catch (const kvx::EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QStringLiteral("3"))) << e.Message().toStdString();
    }
}

// A failure on the file is worded as file errors are, SQLite's message in brackets; any other
// keeps SQLite's message within the tool's sentence.
TEST_F(VehicleDatabaseTest, FailuresSayWhatFailedInTheInterfaceLanguage) {
    // Returns the error message, or an empty string when nothing threw, so an unexpected success
    // shows up as an empty mismatch.
    const auto failure = [](const std::function<void()>& operation) {
        try {
            operation();
        } catch (const kvx::EDatabaseError& e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(failure([&] { TVehicleDatabase db(path); }),
              path + QStringLiteral(": Файл не существует (unable to open database file)"));

    // A folder at the database path exists but cannot be read as a file, which gives a different
    // sentence from a missing file.
    const QString folder = dir.file(QStringLiteral("folder/database.db"));
    QDir().mkpath(folder);
    EXPECT_EQ(
        failure([&] { TVehicleDatabase db(folder); }),
        folder + QStringLiteral(": Не удалось прочитать файл (unable to open database file)"));

    // A valid file without the cars table opens fine; the failure comes only when it is listed,
    // and that message carries no path.
    kvxtest::SqliteShell(path, QStringLiteral("CREATE TABLE other(a);\n"));
    EXPECT_EQ(failure([&] {
                  TVehicleDatabase db(path);
                  List(db, "2025-03-07 00:00:00", "2025-03-07 23:59:59");
              }),
              QStringLiteral("Ошибка базы данных (no such table: cars)"));
}

// A full disk under a write: the database says so in the interface language.
TEST_F(VehicleDatabaseTest, AFullDiskIsNamed) {
    // Mounting a small file system needs root, so the test is skipped for other users.
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const kvxtest::SmallFileSystem disk(dir.file(QStringLiteral("disk")), 256);
    if (!disk.ok())
        GTEST_SKIP() << disk.why();
    const QString small = dir.file(QStringLiteral("disk/database.db"));
    TVehicleDatabase::Create(small);
    // The rest of the small disk is taken up by a filler file, so later inserts run out of space.
    disk.Fill(QStringLiteral("filler"));
    TVehicleDatabase db(small);
    QString said;
    try {
        // Up to 1000 rows of about 4000 characters each; the loop stops at the first throw, and if
        // none comes, said stays empty and the check below fails.
        for (int i = 0; i < 1000; ++i) {
            VehicleRecord row = Row(QStringLiteral("VIN%1").arg(i), "2025-03-07 10:00:00");
            row.fuel = QString(4000, u'x');
            db.Insert(row);
        }
    } catch (const kvx::EDatabaseError& e) {
        said = e.Message();
    }
    EXPECT_TRUE(said.startsWith(QStringLiteral("Диск заполнен ("))) << said.toStdString();
}

// A writable program folder receives database.db itself; otherwise the file goes into a fixed
// subfolder of the data folder, and a trailing slash there does not double.
TEST(DatabaseLocationTest, ProgramFolderWhenWritableElseUserDataFolder) {
    EXPECT_EQ(kvx::ChooseDatabasePath(QStringLiteral("/opt/kvx"), true,
                                      QStringLiteral("/home/u/.local/share")),
              QStringLiteral("/opt/kvx/database.db"));
    EXPECT_EQ(kvx::ChooseDatabasePath(QStringLiteral("/opt/kvx"), false,
                                      QStringLiteral("/home/u/.local/share/")),
              QStringLiteral("/home/u/.local/share/Ulmora/KVX7/database.db"));
}

// A program folder the user may not write into (an installed program) sends the database to
// the user's data folder, which is created.
TEST(DatabaseLocationTest, InstalledProgramUsesTheUserDataFolder) {
    // When not root, the probe runs as this same user, who may be able to write the program
    // folder, so the fallback could not be seen.
    if (::geteuid() != 0)
        GTEST_SKIP() << "the probe runs as this user, who may write into its folder";
    const kvxtest::ProbeSandbox sandbox(QStringLiteral(KVX_PROBE));
    const QString data = QFileInfo(sandbox.file(QStringLiteral("data/x"))).absolutePath();
    // The data folder is opened to others so that the probe, running as an ordinary user, can
    // create the subfolders in it.
    QFile::setPermissions(data, QFile::permissions(data) | QFile::WriteOther);
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    QString output;
    const int code = sandbox.Run({QStringLiteral("path")}, output);
    // The variable is restored before any assertion, because a failing ASSERT returns from the
    // test and would leave it changed.
    qputenv("XDG_DATA_HOME", saved);
    ASSERT_EQ(code, 0) << output.toStdString();
    EXPECT_EQ(output.trimmed(), data + QStringLiteral("/Ulmora/KVX7/database.db"));
    // Asking for the path creates the data subfolder as a side effect.
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/Ulmora/KVX7")).isDir());
}

TEST(SampleVehiclesTest, VinsAreValidAndDistinct) {
    const auto rows = kvxtest::SampleVehicles(500, At("2025-03-07 12:00:00"), 60);
    QSet<QString> vins;
    for (const auto& r : rows) {
        EXPECT_TRUE(kvx::IsValidVin(r.vin)) << r.vin.toStdString();
        vins.insert(r.vin);
    }
    // 500 distinct VINs, because each VIN ends in its own six-digit row number.
    EXPECT_EQ(vins.size(), 500);
    // The last row is n = 499 at 60 seconds apart, 8 h 19 min before 12:00:00.
    EXPECT_EQ(rows.back().date, QStringLiteral("2025-03-07 03:41:00"));
}

}  // namespace

namespace {

TEST(ListedDateTest, ShortDateAndTimeWithoutTheZoneMidnightWithoutTime) {
    const kvx::ListedDateFormatter russian{QLocale(QLocale::Russian, QLocale::Russia)};
    EXPECT_EQ(russian(QStringLiteral("2025-03-07 09:05:41")),
              QStringLiteral("07.03.2025 09:05:41"));
    // Exactly midnight is shown as the date alone, but one second past midnight shows the time
    // again.
    EXPECT_EQ(russian(QStringLiteral("2025-03-07 00:00:00")), QStringLiteral("07.03.2025"));
    EXPECT_EQ(russian(QStringLiteral("2025-03-07 00:00:01")),
              QStringLiteral("07.03.2025 00:00:01"));
    // Texts that are no date of the stored form are shown as they are.
    for (const char* text :
         {"", "2025-02-30 10:00:00", "2025-03-07 24:00:00", "2025-03-07T09:05:41",
          "2025-3-7 9:05:41", "сегодня", "2025-03-07 09:05:4x"})
        EXPECT_EQ(russian(QString::fromUtf8(text)), QString::fromUtf8(text)) << text;
}

}  // namespace
