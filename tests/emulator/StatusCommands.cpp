// "status": the application firmware's own list of what is wrong with the unit. The boot loader
// does not know the command.
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

Reply Status(std::string_view, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return Reply::Fail({"Unknown command"});
    }
    return Reply::Ok(unit.status.entries);
}

}  // namespace

void InstallStatusCommands(CommandTable& table) {
    table.Add("status", Status);
}

}  // namespace kvxemu
