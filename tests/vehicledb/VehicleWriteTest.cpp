// The vehicle write: its checks, questions and messages, and what ends up in the file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "DbTestSupport.h"
#include "storage/AtomicFile.h"
#include "support/TempDir.h"
#include "vehicledb/VehicleDatabase.h"
#include "vehicledb/VehicleWrite.h"

namespace {

using kvx::VehicleWriteResult;
using kvxtest::At;
using kvxtest::GoodVehicle;
using kvxtest::ScriptedWriteUi;

class VehicleWriteTest : public ::testing::Test {
protected:
    VehicleWriteResult Write(const kvx::VehicleInputs& in,
                             const char* now = "2025-03-07 09:05:41") {
        ui.shown.clear();
        return kvx::WriteVehicleRecord(in, path, ui, At(now));
    }
    QString Rows() {
        return kvxtest::SqliteShell(path, QStringLiteral("SELECT * FROM cars ORDER BY vin;\n"));
    }
    // The kinds of the boxes shown, in order.
    std::vector<std::string> Kinds() const {
        std::vector<std::string> kinds;
        for (const auto& box : ui.shown)
            kinds.push_back(box.first);
        return kinds;
    }
    using Kinds_t = std::vector<std::string>;

    kvxtest::TempDir dir;
    QString path = dir.file(QStringLiteral("database.db"));
    ScriptedWriteUi ui;
};

TEST_F(VehicleWriteTest, CreatesTheFileThenInsertsThenUpdatesByVin) {
    kvx::VehicleInputs in = GoodVehicle();
    in.vin = QStringLiteral("  xta21700080123456 ");
    in.fuel = {false, true, false, false, true, false, false};
    EXPECT_EQ(Write(in), VehicleWriteResult::Written);
    EXPECT_EQ(Kinds(), (Kinds_t{"confirm", "information"}));
    EXPECT_EQ(ui.shown[0].second, QStringLiteral("Нет файла базы данных!\r\nСоздать?!"));
    EXPECT_EQ(ui.shown[1].second, QStringLiteral("Запись успешно добавлена."));
    EXPECT_EQ(Rows(), QStringLiteral("XTA21700080123456|2025-03-07 09:05:41|8970101234567890123|"
                                     "861234567890123|Пассажирский (Class M1)|Lada|Vesta|Белый|"
                                     "Дизель, Электричество\n"));

    in.brand = QStringLiteral(" ГАЗ ");
    in.model = QStringLiteral("Соболь  ");
    in.color = QStringLiteral("  ");
    in.fuel = {};
    EXPECT_EQ(Write(in, "2025-04-01 18:00:00"), VehicleWriteResult::Written);
    EXPECT_EQ(Kinds(), (Kinds_t{"confirm", "information"}));
    EXPECT_EQ(ui.shown[0].second,
              QStringLiteral("Такая запись уже существует!\r\nХотите обновить?"));
    EXPECT_EQ(Rows(), QStringLiteral("XTA21700080123456|2025-04-01 18:00:00|8970101234567890123|"
                                     "861234567890123|Пассажирский (Class M1)|ГАЗ|Соболь||\n"));

    ui.answerConfirm = false;
    EXPECT_EQ(Write(GoodVehicle(), "2025-05-01 18:00:00"), VehicleWriteResult::Declined);
    EXPECT_EQ(Kinds(), (Kinds_t{"confirm"}));
    EXPECT_TRUE(Rows().contains(QStringLiteral("2025-04-01 18:00:00")));
}

TEST_F(VehicleWriteTest, DecliningTheCreateWritesNothing) {
    ui.answerConfirm = false;
    EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Declined);
    EXPECT_EQ(Kinds(), (Kinds_t{"confirm"}));
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(VehicleWriteTest, RefusedInputsOpenNothing) {
    struct Case {
        const char* vin;
        int typeIndex;
        const char* message;
    };
    const Case cases[] = {
        {"", 1, "Пожалуйста введите VIN!"},
        {"   ", 1, "Пожалуйста введите VIN!"},
        {"XTA2170008012345", 1, "Неверный формат VIN!"},    // 16 characters
        {"XTA217000801234567", 1, "Неверный формат VIN!"},  // 18
        {"XTA2170008O123456", 1, "Неверный формат VIN!"},
        {"XTA2170008I123456", 1, "Неверный формат VIN!"},
        {"XTA2170008Q123456", 1, "Неверный формат VIN!"},
        {"XTA2170008-123456", 1, "Неверный формат VIN!"},
        {"XTA2170008Ж123456", 1, "Неверный формат VIN!"},
        {"XTA21700080123456", -1, "Пожалуйста укажите тип транспортного средства!"},
        {"XTA21700080123456", 14, "Пожалуйста укажите тип транспортного средства!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vin);
        kvx::VehicleInputs in = GoodVehicle();
        in.vin = QString::fromUtf8(c.vin);
        in.typeIndex = c.typeIndex;
        EXPECT_EQ(Write(in), VehicleWriteResult::Refused);
        ASSERT_EQ(Kinds(), (Kinds_t{"error"}));
        EXPECT_EQ(ui.shown[0].second, QString::fromUtf8(c.message));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(VehicleWriteTest, ThePromptEntryIsWrittenAsAType) {
    kvx::VehicleInputs in = GoodVehicle();
    in.typeIndex = 0;
    in.typeText = QStringLiteral("Выберите тип ТС...");
    EXPECT_EQ(Write(in), VehicleWriteResult::Written);
    EXPECT_TRUE(Rows().contains(QStringLiteral("|Выберите тип ТС...|")));
}

// "???" is identification's mark for a value the unit did not give: it is no IMEI.
TEST_F(VehicleWriteTest, MissingIdentityIsAskedAboutAndUnusableValuesStoreEmpty) {
    struct Case {
        const char* imei;
        const char* iccid;
        const char* question;
    };
    const Case cases[] = {
        {"", "", "IMEI и ICCID пусты!"},
        {" ??? ", "???", "IMEI и ICCID пусты!"},
        {"", "8970101234567890123", "IMEI пуст!"},
        {"861234567890123", "???", "ICCID пуст!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.question);
        kvx::VehicleInputs in = GoodVehicle();
        in.imei = QString::fromUtf8(c.imei);
        in.iccid = QString::fromUtf8(c.iccid);
        ui.answerContinue = false;
        EXPECT_EQ(Write(in), VehicleWriteResult::Declined);
        ASSERT_EQ(Kinds(), (Kinds_t{"ask"}));
        EXPECT_EQ(ui.shown[0].second,
                  QString::fromUtf8(c.question) + QStringLiteral("\r\n\r\nВы хотите продолжить?"));
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    kvx::VehicleInputs in = GoodVehicle();
    in.imei = QStringLiteral("???");
    ui.answerContinue = true;
    EXPECT_EQ(Write(in), VehicleWriteResult::Written);
    EXPECT_EQ(Kinds(), (Kinds_t{"ask", "confirm", "information"}));
    EXPECT_TRUE(Rows().contains(QStringLiteral("|8970101234567890123||")));
}

// Files the write cannot use: each gives one error box with the reason, and whatever the file
// held before is still there.
TEST_F(VehicleWriteTest, UnusableFilesAreReportedAndKept) {
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;  // part of the reason shown
    };
    const Case cases[] = {
        {"directory", [&] { QDir().mkpath(path); }, "unable to open database file"},
        {"not a database", [&] { dir.write(QStringLiteral("database.db"), QByteArray(4096, 'x')); },
         "file is not a database"},
        {"no table",
         [&] { kvxtest::SqliteShell(path, QStringLiteral("CREATE TABLE other(a);\n")); },
         "no such table: cars"},
        {"newer schema",
         [&] {
             kvx::TVehicleDatabase::Create(path);
             kvxtest::SqliteShell(path, QStringLiteral("INSERT INTO cars(vin) VALUES('KEEP');\n"
                                                       "PRAGMA user_version = 2;\n"));
         },
         "более новой версией"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(path).removeRecursively();
        QFile::remove(path);
        c.make();
        const QByteArray before = QFileInfo(path).isFile() ? [&] {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }() : QByteArray();
        EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Failed);
        ASSERT_EQ(Kinds(), (Kinds_t{"error"}));
        EXPECT_TRUE(
            ui.shown[0].second.startsWith(QStringLiteral("Ошибка записи в базу данных...\r\n")));
        EXPECT_TRUE(ui.shown[0].second.contains(QString::fromUtf8(c.reason)))
            << ui.shown[0].second.toStdString();
        if (!before.isEmpty()) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            EXPECT_EQ(f.readAll(), before);
        }
    }
}

// A file that holds nothing is no database yet: the write asks to create it, as for a missing
// file, and then writes the row. Such a file is what a creation cut short leaves: here the
// creation is killed at each step of its writing in turn, both this program's (built under
// another name, then renamed) and one straight into the file (as another program may do, which
// also leaves a journal that SQLite would play back into a new file).
TEST_F(VehicleWriteTest, AFileThatHoldsNothingIsCreatedAnew) {
    // The write asks to create the file, unless the file held the table already, and writes the
    // row.
    const auto write = [&](bool asked) {
        EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Written);
        if (asked) {
            ASSERT_EQ(Kinds(), (Kinds_t{"confirm", "information"}));
            EXPECT_EQ(ui.shown[0].second, QStringLiteral("Нет файла базы данных!\r\nСоздать?!"));
        } else {
            EXPECT_EQ(Kinds(), (Kinds_t{"information"}));
        }
        EXPECT_EQ(kvxtest::SqliteShell(path, QStringLiteral("SELECT vin FROM cars;\n")),
                  QStringLiteral("XTA21700080123456\n"));
    };
    const struct {
        const char* what;
        QByteArray input;  // for the sqlite3 shell
    } files[] = {
        {"0 bytes", QByteArray()},
        {"no table", "CREATE TABLE t(a);\nDROP TABLE t;\n"},
    };
    for (const auto& f : files) {
        SCOPED_TRACE(f.what);
        path = dir.file(QLatin1String(f.what) + QStringLiteral("/database.db"));
        if (f.input.isEmpty())
            dir.write(QLatin1String(f.what) + QStringLiteral("/database.db"), {});
        else
            kvxtest::SqliteShell(path, QString::fromLatin1(f.input));
        ASSERT_TRUE(QFileInfo(path).isFile());
        write(true);
    }

    for (const bool inPlace : {false, true}) {
        const QLatin1String way(inPlace ? "create-in-place" : "create");
        int killed = 0;
        int asked = 0;
        for (int step = 1; step < 100; ++step) {
            SCOPED_TRACE(way.toString().toStdString() + ", killed at step " + std::to_string(step));
            path = dir.file(QStringLiteral("%1-%2/database.db").arg(way).arg(step));
            QProcess creation;
            creation.start(QStringLiteral(KVX_PROBE), {way, path, QString::number(step)});
            ASSERT_TRUE(creation.waitForFinished(30000));
            if (creation.exitStatus() == QProcess::NormalExit) {
                // The creation had fewer steps: it ran to its end.
                EXPECT_EQ(creation.readAllStandardOutput(), QByteArray("created\n"));
                break;
            }
            ++killed;
            // This program's creation leaves nothing at all; one straight into the file is
            // whole once its transaction has committed.
            if (!inPlace) {
                EXPECT_FALSE(QFileInfo::exists(path));
                // What it leaves is one of the tool's temporary files, which the start removes
                // once they are stale.
                for (const QString& left :
                     QFileInfo(path).dir().entryList(QDir::Files | QDir::Hidden | QDir::System))
                    EXPECT_TRUE(kvx::IsTemporaryOf(left, QStringLiteral("database.db")))
                        << left.toStdString();
            }
            const bool whole = inPlace && kvx::TVehicleDatabase::IsCreated(path);
            asked += whole ? 0 : 1;
            write(!whole);
        }
        EXPECT_GE(killed, 3) << way.data();
        EXPECT_GE(asked, 3) << way.data();
    }
}

TEST_F(VehicleWriteTest, FailedCreateIsReported) {
    QDir().mkpath(path + QStringLiteral("-journal"));
    EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Failed);
    ASSERT_EQ(Kinds(), (Kinds_t{"confirm", "error"}));
    EXPECT_TRUE(
        ui.shown[1].second.startsWith(QStringLiteral("Ошибка создания файла базы данных!\r\n")));
    EXPECT_GT(ui.shown[1].second.size(), 40);
    EXPECT_FALSE(QFileInfo::exists(path));
}

// Another program holds a write transaction: the write waits a moment, then says the file is
// locked; the other program's data stays, and a later write succeeds.
TEST_F(VehicleWriteTest, FileLockedByAnotherProcess) {
    kvx::TVehicleDatabase::Create(path);
    kvxtest::SqliteShell(path, QStringLiteral("INSERT INTO cars(vin) VALUES('OTHER');\n"));
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write("BEGIN EXCLUSIVE;\nINSERT INTO cars(vin) VALUES('PENDING');\n.print locked\n");
    while (!shell.readAllStandardOutput().contains("locked"))
        ASSERT_TRUE(shell.waitForReadyRead(10000));

    EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Failed);
    ASSERT_EQ(Kinds(), (Kinds_t{"error"}));
    EXPECT_TRUE(ui.shown[0].second.contains(QStringLiteral("locked")))
        << ui.shown[0].second.toStdString();

    shell.write("COMMIT;\n.quit\n");
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    EXPECT_EQ(Write(GoodVehicle()), VehicleWriteResult::Written);
    EXPECT_EQ(kvxtest::SqliteShell(path, QStringLiteral("SELECT vin FROM cars ORDER BY vin;\n")),
              QStringLiteral("OTHER\nPENDING\nXTA21700080123456\n"));
}

// A file the user may only read (as an ordinary user: root may write anything).
TEST_F(VehicleWriteTest, ReadOnlyFile) {
    const kvxtest::ProbeSandbox sandbox(QStringLiteral(KVX_PROBE));
    const QString readOnly = sandbox.file(QStringLiteral("database.db"));
    kvx::TVehicleDatabase::Create(readOnly);
    kvxtest::SqliteShell(readOnly, QStringLiteral("INSERT INTO cars(vin) VALUES('KEEP');\n"));
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QString output;
    ASSERT_EQ(sandbox.Run({QStringLiteral("write"), readOnly, QStringLiteral("XTA21700080123456")},
                          output),
              0);
    EXPECT_TRUE(output.contains(QStringLiteral("error: Ошибка записи в базу данных...")))
        << output.toStdString();
    EXPECT_TRUE(output.contains(QStringLiteral("readonly"))) << output.toStdString();
    EXPECT_EQ(kvxtest::SqliteShell(readOnly, QStringLiteral("SELECT vin FROM cars;\n")),
              QStringLiteral("KEEP\n"));
}

TEST(VehicleValuesTest, FuelNamesJoinInTableOrder) {
    EXPECT_EQ(kvx::FuelText({}), QString());
    EXPECT_EQ(kvx::FuelText({true, true, true, true, true, true, true}),
              QStringLiteral("Бензин, Дизель, Сжиженный природный газ (CNG), Жидкий пропан (LPG), "
                             "Электричество, Водород, Другое"));
    EXPECT_EQ(kvx::FuelText({false, false, false, false, false, false, true}),
              QStringLiteral("Другое"));
}

}  // namespace
