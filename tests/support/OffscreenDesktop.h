#pragma once

#include <QByteArray>

namespace kvxtest {

// Gives this test program the offscreen desktop a configuration file describes (its screens,
// their places and sizes) in place of Qt's default screen, unless another platform was asked
// for. The test main creates the application later, so call it from a namespace-scope
// initialiser: `const bool kScreens = kvxtest::UseOffscreenDesktop(FILE);`.
inline bool UseOffscreenDesktop(const char* configFile) {
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty() || platform == "offscreen")
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + configFile);
    return true;
}

}  // namespace kvxtest
