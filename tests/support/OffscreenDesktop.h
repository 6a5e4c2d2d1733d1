#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QTest>
#include <QWidget>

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

// The screens of tests/app/data/small-screens.json: a netbook's (the primary one) and a laptop's
// beside it, each as large as the work area it stands for (1024 × 600 and 1366 × 710).
constexpr auto kNetbook = "Netbook";
constexpr auto kLaptop = "Laptop";

inline QScreen* ScreenNamed(const char* name) {
    for (QScreen* screen : QGuiApplication::screens()) {
        if (screen->name() == QLatin1String(name))
            return screen;
    }
    return nullptr;
}

// The window maximised on the named screen, as a user with that screen keeps it.
inline void MaximiseOn(QWidget& window, const char* screen) {
    QScreen* target = ScreenNamed(screen);
    ASSERT_NE(target, nullptr) << "the test's screens are missing";
    window.showNormal();
    window.setScreen(target);
    window.move(target->availableGeometry().topLeft());
    window.showMaximized();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return window.frameGeometry() == target->availableGeometry(); }));
    QCoreApplication::processEvents();
}

}  // namespace kvxtest
