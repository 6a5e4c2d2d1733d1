// One QApplication for the whole test program: widget tests need it, and plain tests do not
// mind it. The offscreen platform is chosen here too, so a test program started by hand
// behaves as under CTest.
#include <gtest/gtest.h>

#include <QApplication>

#include "ui/HandOverOrder.h"

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                    : qgetenv("QT_QPA_PLATFORM"));
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    kvx::InstallHandOverOrder(app);
    return RUN_ALL_TESTS();
}
