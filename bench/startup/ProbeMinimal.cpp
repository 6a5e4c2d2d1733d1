// The smallest Qt Widgets program with a main window, for comparison.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>

#include "bench/startup/SettledFrame.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello"), &window));
    window.resize(934, 773);
    kvxbench::ReportSettledFrame(window);
    window.show();
    return QApplication::exec();
}
