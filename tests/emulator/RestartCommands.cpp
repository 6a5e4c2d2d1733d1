// "rst": the unit acknowledges, then restarts (its ports vanish and come back after
// UnitModel::restartAway); "rst m=boot" restarts it into its boot loader. Both programs know it.
// On the way the boot loader may take a staged image (StartUnit).
#include "emulator/BootLoader.h"
#include "emulator/CommandLine.h"
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

Reply Restart(std::string_view args, UnitModel& unit) {
    const auto mode = ArgValue(args, "m");
    if (!mode) {
        Reply reply = Reply::Ok();
        reply.restartInto = StartUnit(unit, UnitMode::Firm);
        return reply;
    }
    if (*mode == "boot") {
        Reply reply = Reply::Ok();
        reply.restartInto = StartUnit(unit, UnitMode::Boot);
        return reply;
    }
    return Reply::Fail({"Invalid argument"});
}

}  // namespace

void InstallRestartCommands(CommandTable& table) {
    table.Add("rst", Restart);
}

}  // namespace kvxemu
