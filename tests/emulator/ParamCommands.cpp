// "pget": the application firmware's parameter store. The boot loader has no store and does not
// know the command.
#include <string>

#include "emulator/CommandLine.h"
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

Reply Get(std::string_view args, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return Reply::Fail({"Unknown command"});
    }
    const auto name = ArgValue(args, "c");
    if (!name) {
        return Reply::Fail({"Invalid argument"});
    }
    const auto it = unit.params.find(std::string(*name));
    if (it == unit.params.end()) {
        return Reply::Fail({"Unknown name"});
    }
    return Reply::Ok({"Name: " + it->first + "; Value: " + it->second});
}

}  // namespace

void InstallParamCommands(CommandTable& table) {
    table.Add("pget", Get);
}

}  // namespace kvxemu
