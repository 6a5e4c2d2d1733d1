// The application firmware's parameters: "pget" and "pset" on one parameter, "psave" and
// "pload" on the whole configuration. The boot loader has no store and knows none of them.
#include <string>

#include "emulator/CommandLine.h"
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

// The same FAIL answer every handler here gives outside the application firmware.
Reply NotInBootLoader() {
    return Reply::Fail({"Unknown command"});
}

Reply Get(std::string_view args, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return NotInBootLoader();
    }
    const auto name = ArgValue(args, "c");
    if (!name) {
        return Reply::Fail({"Invalid argument"});
    }
    // The configuration is looked up first; only a name it does not know falls back to the plain
    // params map, so a name in both answers with the configuration's value.
    const std::string* value = unit.config.Value(*name);
    if (value == nullptr) {
        const auto it = unit.params.find(std::string(*name));
        if (it == unit.params.end()) {
            return Reply::Fail({"Unknown name"});
        }
        value = &it->second;
    }
    return Reply::Ok({"Name: " + std::string(*name) + "; Value: " + *value});
}

Reply Set(std::string_view args, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return NotInBootLoader();
    }
    const auto name = ArgValue(args, "c");
    const auto value = ArgValue(args, "v");
    if (!name || !value) {
        return Reply::Fail({"Invalid argument"});
    }
    // Configuration entries are checked for read-only first and then by AcceptsValue; a refused
    // value leaves the entry unchanged.
    if (const auto it = unit.config.live.find(*name); it != unit.config.live.end()) {
        if (it->second.readOnly) {
            return Reply::Fail({"Read only"});
        }
        if (!AcceptsValue(it->second, *value)) {
            return Reply::Fail({"Invalid value"});
        }
        it->second.value = std::string(*value);
        return Reply::Ok();
    }
    // A name outside the configuration takes any value from params, with no check on it.
    if (const auto it = unit.params.find(std::string(*name)); it != unit.params.end()) {
        it->second = std::string(*value);
        return Reply::Ok();
    }
    return Reply::Fail({"Unknown name"});
}

Reply Save(std::string_view, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return NotInBootLoader();
    }
    // The whole live configuration replaces the saved one; saves counts every call, including ones
    // that change nothing.
    unit.config.saved = unit.config.live;
    ++unit.config.saves;
    return Reply::Ok();
}

Reply Load(std::string_view, UnitModel& unit) {
    if (unit.mode != UnitMode::Firm) {
        return NotInBootLoader();
    }
    // The reverse of psave: unsaved pset changes to configuration entries are lost, while params,
    // kept outside the configuration, are untouched.
    unit.config.live = unit.config.saved;
    ++unit.config.loads;
    return Reply::Ok();
}

}  // namespace

void InstallParamCommands(CommandTable& table) {
    table.Add("pget", Get);
    table.Add("pset", Set);
    table.Add("psave", Save);
    table.Add("pload", Load);
}

}  // namespace kvxemu
