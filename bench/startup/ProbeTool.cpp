// The tool's start-up exactly as the program runs it, stopping once its window has settled.
#include <QApplication>

#include "app/MainForm.h"
#include "app/RunTool.h"
#include "bench/startup/SettledFrame.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return kvx::RunTool([](TMainForm& form) { kvxbench::ReportSettledFrame(form); });
}
