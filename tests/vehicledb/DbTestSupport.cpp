/*
 * Gives the vehicle-database tests a sqlite3 shell runner, a sandbox for running the probe program
 * where file permissions really apply, and a sample vehicle that passes every check. The
 * ProbeSandbox constructor makes a /tmp folder, copies the probe into it and adds a state folder.
 * file() builds paths inside that folder and opens each new parent folder to every user. Run
 * starts the copied probe with XDG_STATE_HOME pointed at the state folder. The constructor throws
 * unless every setup step succeeds.
 */
#include "DbTestSupport.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <stdexcept>

namespace kvxtest {

QString SqliteShell(const QString& path, const QString& input) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {path});
    shell.write(input.toUtf8());
    // Closing stdin lets sqlite3 see the end of its input and exit; without this, waitForFinished
    // would wait out its 10 s limit.
    shell.closeWriteChannel();
    shell.waitForFinished(10000);
    // Standard output comes first and standard error follows, so an SQL error shows up in the same
    // string as the query result.
    return QString::fromUtf8(shell.readAllStandardOutput() + shell.readAllStandardError());
}

namespace {

const QString kState = QStringLiteral("state");

// Replaces all earlier bits with rwx for the owner and r-x for everyone else, so another user can
// enter a folder or run the probe but cannot write there.
void OpenToAll(const QString& path) {
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                    QFile::ExeOther);
}

}  // namespace

ProbeSandbox::ProbeSandbox(const QString& probe)
    : dir_(QStringLiteral("/tmp/kvx-probe-XXXXXX")),
      probe_(dir_.filePath(QStringLiteral("probe"))) {
    // Each failed step throws, so any sandbox that exists holds both the probe copy and the state
    // folder.
    if (!dir_.isValid() || !QFile::copy(probe, probe_) || !QDir(dir_.path()).mkdir(kState))
        throw std::runtime_error("cannot set up the probe's folder");
    OpenToAll(dir_.path());
    OpenToAll(probe_);
    // The user the probe runs as keeps its state (the old content of a file it rewrites in place)
    // here.
    if (::geteuid() == 0 &&
        ::chown(QFile::encodeName(dir_.filePath(kState)).constData(), 65534, 65534) != 0)
        throw std::runtime_error("cannot give the probe its state folder");
}

QString ProbeSandbox::file(const QString& relative) const {
    const QString path = dir_.filePath(relative);
    QString folder = QFileInfo(path).absolutePath();
    QDir().mkpath(folder);
    // Walks up from the file's folder and stops just below the sandbox root, which the constructor
    // already opened; for "a/b/x", b is opened first, then a.
    for (; folder.size() > dir_.path().size(); folder = QFileInfo(folder).absolutePath())
        OpenToAll(folder);
    return path;
}

int ProbeSandbox::Run(const QStringList& arguments, QString& output) const {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_STATE_HOME"), dir_.filePath(kState));
    process.setProcessEnvironment(environment);
    // When running as root, setpriv changes the real and effective user and group IDs and clears
    // the supplementary groups, so the probe is refused whatever an ordinary user would be
    // refused.
    if (::geteuid() == 0) {
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                  QStringLiteral("--clear-groups"), probe_} +
                          arguments);
    } else {
        process.start(probe_, arguments);
    }
    process.waitForFinished(30000);
    output = QString::fromUtf8(process.readAll());
    // A crashed or killed probe returns -1 instead of an exit code that means nothing.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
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
