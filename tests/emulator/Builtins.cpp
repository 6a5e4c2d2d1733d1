// Commands every emulated unit answers, whatever its mode.
#include "emulator/CommandTable.h"

namespace kvxemu {

void InstallBuiltinCommands(CommandTable& table) {
    table.Add("nop", [](std::string_view, UnitModel&) { return Reply::Ok(); });
}

}  // namespace kvxemu
