// Collects the warnings the program writes while an object of this class lives.
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kvxtest {

class WarningLog {
public:
    WarningLog() { previous_ = qInstallMessageHandler(&WarningLog::Take); }
    ~WarningLog() {
        qInstallMessageHandler(previous_);
        Lines().clear();
    }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    static QStringList& Lines() {
        static QStringList lines;
        return lines;
    }

private:
    static void Take(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtWarningMsg)
            Lines().append(text);
    }
    QtMessageHandler previous_;
};

}  // namespace kvxtest
