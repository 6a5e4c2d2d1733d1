#include <QApplication>

#include "app/RunTool.h"
#include "storage/FileSizeSignal.h"

int main(int argc, char* argv[]) {
    kvx::IgnoreFileSizeSignal();
    QApplication app(argc, argv);
    return kvx::RunTool();
}
