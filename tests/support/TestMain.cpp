// One QApplication for the whole test program: widget tests need it, and plain tests do not
// mind it. The offscreen platform is chosen here too, so a test program started by hand
// behaves as under CTest, and state and cache folders of its own.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "ui/HandOverOrder.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    // What the tool keeps in the user's state folder (the old content of files rewritten in
    // place), and looks for in the cache folder, stays with this run; a test that needs a folder
    // of its own sets another.
    const QTemporaryDir state;
    qputenv("XDG_STATE_HOME", QFile::encodeName(state.path()));
    const QTemporaryDir cache;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
    kvx::InstallHandOverOrder(app);
    return RUN_ALL_TESTS();
}
