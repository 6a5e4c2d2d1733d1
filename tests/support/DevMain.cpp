// kvx7-dev: the tool's window on a machine with one emulated unit plugged in, so that
// connection, identification and every device operation can be tried by hand without a unit.
// kvx7-dev <command port> <log port>: the same window, listing those two ports (of another
// emulator, say) as one unit instead. Built with the tests; not part of the tool.
#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/MainForm.h"
#include "app/RunTool.h"
#include "link/FixedDeviceSource.h"
#include "support/UnitRig.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: kvx7-dev [<command port> <log port>]\n");
        return 2;
    }
    kvxtest::UnitRig rig;
    if (argc == 3) {
        rig.source->SetRecords(
            kvx::FixedDeviceSource::UnitRecords(0, QStringLiteral("1-1"), QStringLiteral("DEV")));
        rig.source->SetDevicePath(QStringLiteral("ttyACM0"), QString::fromLocal8Bit(argv[1]));
        rig.source->SetDevicePath(QStringLiteral("ttyACM1"), QString::fromLocal8Bit(argv[2]));
    } else {
        const kvxemu::Emulator& emu = rig.Plug(0);
        std::printf("emulated unit: command port %s, log port %s\n", emu.CommandPortPath().c_str(),
                    emu.LogPortPath().c_str());
        std::fflush(stdout);
    }
    return kvx::RunTool([&rig](TMainForm& form) { form.SetDeviceSource(rig.source); });
}
