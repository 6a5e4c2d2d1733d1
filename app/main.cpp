/*
 * Starts the Qt application, then returns whatever kvx::RunTool returns as the exit status.
 */
#include <QApplication>

#include "app/RunTool.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return kvx::RunTool();
}
