// Runs one database or export operation and prints its messages, so that a test can run it as
// an ordinary user: the tests themselves may run as root, for whom file permissions do not hold.
//   vehicledb_probe write <database> <vin>
//   vehicledb_probe csv|xlsx <file>
//   vehicledb_probe hold <file>   (a save that stops half-way, prints "holding <its file>" and
//                                  waits to be killed)
//   vehicledb_probe path          (where the database file of this program would be)
//   vehicledb_probe create <database> <step>
//   vehicledb_probe create-in-place <database> <step>
//                                 (the database created, by this program's way or straight into
//                                  the file as another program may, killed at that step of its
//                                  writing; see KillAtStep)
#include <unistd.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cstdio>

#include "DbTestSupport.h"
#include "KillingVfs.h"
#include "storage/AtomicFile.h"
#include "vehicledb/CsvExport.h"
#include "vehicledb/DatabaseLocation.h"
#include "vehicledb/VehicleDatabase.h"
#include "vehicledb/XlsxExport.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QStringLiteral("write")) {
        kvxtest::ScriptedWriteUi ui;
        kvx::VehicleInputs in = kvxtest::GoodVehicle();
        in.vin = args[3];
        kvx::WriteVehicleRecord(in, args[2], ui, QDateTime::currentDateTime());
        for (const auto& [kind, text] : ui.shown)
            std::printf("%s: %s\n", kind.c_str(), text.toUtf8().constData());
        return 0;
    }
    if (args.size() >= 3 &&
        (args[1] == QStringLiteral("csv") || args[1] == QStringLiteral("xlsx"))) {
        kvx::ListRows rows(3);
        rows[0][kvx::colVin] = QStringLiteral("XTA21700080123456");
        const QString error = args[1] == QStringLiteral("csv")
                                  ? kvx::ExportCsv(args[2], rows)
                                  : kvx::ExportXlsx(args[2], {QStringLiteral("Лист1"), {}, &rows});
        std::printf("%s\n", error.isEmpty() ? "ok" : ("error: " + error.toUtf8()).constData());
        return error.isEmpty() ? 0 : 1;
    }
    if (args.size() >= 3 && args[1] == QStringLiteral("hold")) {
        const QString error = kvx::WriteFileThrough(args[2], [](const QString& file) {
            QFile part(file);
            if (part.open(QIODevice::WriteOnly))
                part.write("the first half");
            part.close();
            std::printf("holding %s\n", QFile::encodeName(file).constData());
            std::fflush(stdout);
            for (;;)
                ::pause();
            return QString();
        });
        std::printf("error: %s\n", error.toUtf8().constData());
        return 1;
    }
    if (args.size() == 4 && args[1].startsWith(QStringLiteral("create"))) {
        kvxtest::KillAtStep(args[3].toInt());
        try {
            if (args[1] == QStringLiteral("create")) {
                kvx::TVehicleDatabase::Create(args[2]);
            } else {
                kvx::SqliteConnection db(args[2], kvx::SqliteConnection::OpenMode::Create);
                db.Exec("BEGIN IMMEDIATE");
                db.Exec(kvx::kCreateCarsSql);
                db.Exec("COMMIT");
            }
        } catch (const kvx::EDatabaseError& e) {
            std::printf("error: %s\n", e.Message().toUtf8().constData());
            return 1;
        }
        std::printf("created\n");
        return 0;
    }
    if (args.size() == 2 && args[1] == QStringLiteral("path")) {
        std::printf("%s\n", kvx::DatabaseFilePath().toUtf8().constData());
        return 0;
    }
    return 2;
}
