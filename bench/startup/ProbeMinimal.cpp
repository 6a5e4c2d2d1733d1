// The smallest Qt Widgets program with a main window like the tool's, for comparison: a menu bar
// and pages in a tab widget.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QTabWidget>

#include "bench/startup/SettledFrame.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QMainWindow window;
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("&File"));
    menu->addAction(QStringLiteral("E&xit"), &window, &QWidget::close);
    auto* pages = new QTabWidget(&window);
    pages->addTab(new QLabel(QStringLiteral("Hello"), pages), QStringLiteral("First"));
    pages->addTab(new QLabel(QStringLiteral("World"), pages), QStringLiteral("Second"));
    window.setCentralWidget(pages);
    window.resize(934, 773);
    kvxbench::ReportSettledFrame(window);
    window.show();
    return QApplication::exec();
}
