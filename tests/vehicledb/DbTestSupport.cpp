#include "DbTestSupport.h"

#include <unistd.h>

#include <QFile>
#include <QProcess>

namespace kvxtest {

QString SqliteShell(const QString& path, const QString& input) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(input.toUtf8());
    shell.closeWriteChannel();
    shell.waitForFinished(10000);
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
}

int RunUnprivileged(const QString& program, const QStringList& arguments, QString& output) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    if (::geteuid() == 0) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), program} +
                          arguments);
    } else {
        process.start(program, arguments);
    }
    process.waitForFinished(30000);
    output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void OpenFolderToAll(const QString& folder) {
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                      QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                      QFile::ExeOther);
}

kvx::VehicleInputs GoodVehicle() {
    kvx::VehicleInputs in;
    in.vin = QStringLiteral("XTA21700080123456");
    in.typeIndex = 1;
    in.typeCount = 14;
    in.typeText = QStringLiteral("Пассажирский (Class M1)");
    in.fuel = {true, false, false, false, false, false, false};
    in.imei = QStringLiteral("861234567890123");
    in.iccid = QStringLiteral("8970101234567890123");
    in.brand = QStringLiteral("Lada");
    in.model = QStringLiteral("Vesta");
    in.color = QStringLiteral("Белый");
    return in;
}

}  // namespace kvxtest
