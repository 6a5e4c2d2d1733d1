#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

#include "vehicledb/VehicleWrite.h"

namespace kvxtest {

// Runs the sqlite3 shell on a database file with the given input and returns what it printed.
QString SqliteShell(const QString& path, const QString& input);

// Runs a program as an ordinary user (nobody) when the tests run as root, so that file
// permissions hold; returns its exit code and sets output to what it printed.
int RunUnprivileged(const QString& program, const QStringList& arguments, QString& output);
// Lets every user into a test folder (temporary folders are private to their owner).
void OpenFolderToAll(const QString& folder);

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
