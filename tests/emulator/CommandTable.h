// The commands the emulated unit knows, by command word.
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "emulator/Reply.h"

namespace kvxemu {

class CommandTable {
public:
    // Adds or replaces the handler of `word` (exact, case-sensitive).
    void Add(std::string word, CommandHandler handler);

    // Answers one non-empty command line: the word's handler, or FAIL "Unknown command".
    Reply Dispatch(std::string_view line, UnitModel& unit) const;

private:
    std::map<std::string, CommandHandler, std::less<>> handlers_;
};

// Every emulator starts with these; each group of unit commands adds its installer here.
void InstallBuiltinCommands(CommandTable& table);

}  // namespace kvxemu
