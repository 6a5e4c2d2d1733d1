// The program's life as every start of the window runs it (the tool, kvx7-dev, the start-up
// probes).
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTimer>
#include <cerrno>

#include "app/MainForm.h"
#include "app/RunTool.h"
#include "storage/FileErrorText.h"
#include "support/AppFolders.h"
#include "support/FileSizeLimit.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"
#include "support/WarningLog.h"

namespace {

// A user's file-size limit (ulimit -f) makes the save of the settings at exit fail part-way: the
// save is refused with its reason and the program ends as it should, not killed by SIGXFSZ,
// whose default action a program starts with.
TEST(RunToolTest, AFileSizeLimitRefusesTheSaveAtExitRatherThanEndTheProgram) {
    const kvxtest::AppFolders folders;
    const kvxtest::TempDir state;
    const kvxtest::ScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QString name = QCoreApplication::applicationName();
    int result = -1;
    bool shown = false;
    QStringList warned;
    {
        const kvxtest::FileSizeLimit limit(16, kvxtest::FileSizeLimit::Signal::Default);
        ASSERT_TRUE(limit.ok());
        const kvxtest::WarningLog warnings;
        result = kvx::RunTool([&](TMainForm& form) {
            QTimer::singleShot(0, &form, [&form, &shown] {
                shown = form.isVisible();
                form.close();
            });
        });
        warned = kvxtest::WarningLog::Lines();
    }
    QCoreApplication::setApplicationName(name);
    EXPECT_TRUE(shown);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(warned.filter(kvx::FileErrorReason(EFBIG)).size(), 1)
        << warned.join(u'\n').toStdString();
}

}  // namespace
