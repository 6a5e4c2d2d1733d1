#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <utility>
#include <vector>

#include "vehicledb/VehicleWrite.h"

namespace kvxtest {

// Runs the sqlite3 shell on a database file with the given input and returns what it printed.
QString SqliteShell(const QString& path, const QString& input);

// A folder under /tmp that every user may enter, holding a copy of the probe program, for the
// cases that need file permissions to hold: the tests may run as root, for whom they do not, and
// from a folder that no other user may enter. Run starts the probe as an ordinary user (nobody)
// when the tests run as root, else as this user.
class ProbeSandbox {
public:
    explicit ProbeSandbox(const QString& probe);
    QString path() const { return dir_.path(); }
    // Path of a file inside the folder; parent folders are created and opened to every user.
    QString file(const QString& relative) const;
    // Returns the probe's exit code and sets output to what it printed.
    int Run(const QStringList& arguments, QString& output) const;

private:
    QTemporaryDir dir_;
    QString probe_;
};

// The vehicle write's message boxes, answered from a script and recorded.
class ScriptedWriteUi : public kvx::VehicleWriteUi {
public:
    void Error(const QString& text) override { shown.push_back({"error", text}); }
    bool AskContinue(const QString& text) override {
        shown.push_back({"ask", text});
        return answerContinue;
    }
    bool Confirm(const QString& text) override {
        shown.push_back({"confirm", text});
        return answerConfirm;
    }
    void Information(const QString& text) override { shown.push_back({"information", text}); }

    bool answerContinue = true;
    bool answerConfirm = true;
    std::vector<std::pair<std::string, QString>> shown;
};

// A vehicle whose inputs pass every check.
kvx::VehicleInputs GoodVehicle();

inline QDateTime At(const char* text) {
    return QDateTime::fromString(QLatin1String(text), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace kvxtest
