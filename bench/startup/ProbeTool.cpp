// The tool's start-up exactly as the program runs it, stopping at the first painted frame.
#include <QApplication>

#include "app/MainForm.h"
#include "app/RunTool.h"
#include "bench/startup/FirstFrame.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    return kvx::RunTool([](TMainForm& form) { kvxbench::ReportFirstFrame(form); });
}
