// Commands every emulated unit answers.
#include "emulator/CommandTable.h"

namespace kvxemu {

void InstallBuiltinCommands(CommandTable& table) {
    // Answers OK whatever its arguments and leaves the unit as it is; an installer below or a
    // later Add of "nop" would replace it, since Add overwrites.
    table.Add("nop", [](std::string_view, UnitModel&) { return Reply::Ok(); });
    InstallIdentityCommands(table);
    InstallFlashCommands(table);
    InstallParamCommands(table);
    InstallRestartCommands(table);
    InstallStateCommands(table);
    InstallFirmwareCommands(table);
    InstallStatusCommands(table);
}

}  // namespace kvxemu
