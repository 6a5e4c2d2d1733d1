#include "emulator/CommandTable.h"

#include <exception>

#include "emulator/CommandLine.h"

namespace kvxemu {

void CommandTable::Add(std::string word, CommandHandler handler) {
    handlers_.insert_or_assign(std::move(word), std::move(handler));
}

Reply CommandTable::Dispatch(std::string_view line, UnitModel& unit) const {
    const CommandParts parts = SplitCommand(line);
    const auto it = handlers_.find(parts.word);
    if (it == handlers_.end() || !it->second) {
        return Reply::Fail({"Unknown command"});
    }
    try {
        return it->second(parts.args, unit);
    } catch (const std::exception& e) {
        // A broken handler must show up in the test that hit it, not stop the emulator.
        return Reply::Fail({std::string("Emulator handler error: ") + e.what()});
    } catch (...) {
        return Reply::Fail({"Emulator handler error"});
    }
}

}  // namespace kvxemu
