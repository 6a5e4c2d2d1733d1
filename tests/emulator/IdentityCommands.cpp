// "?", "state", "sn", "version", "mcuid": who the unit is, answered alike by both programs.
#include <string>

#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

// Verified breaks out of the switch to the final return, as does any value outside the three
// listed states.
const char* ImageText(ImageState state) {
    switch (state) {
        case ImageState::Unsecure:
            return "(unsecure)";
        case ImageState::Corrupted:
            return "(corrupted)";
        case ImageState::Verified:
            break;
    }
    return "verified";
}

// For example, ("FW", "1.2.3", Unsecure) gives "FW: Version: 1.2.3; Image: (unsecure)".
std::string VersionLine(const char* image, const std::string& version, ImageState state) {
    return std::string(image) + ": Version: " + version + "; Image: " + ImageText(state);
}

Reply HardwareInfo(std::string_view, UnitModel& unit) {
    const UnitIdentity& id = unit.identity;
    std::string line = id.name + "; HWVER: " + id.hwVersion + "; HWID: " + std::to_string(id.hwId);
    // The RDP field is appended only when the identity has a value for it; otherwise the line ends
    // after HWID.
    if (id.rdp) {
        line += "; RDP: " + std::to_string(*id.rdp);
    }
    return Reply::Ok({std::move(line)});
}

Reply State(std::string_view, UnitModel& unit) {
    return Reply::Ok({unit.mode == UnitMode::Boot ? "MODE: BOOT" : "MODE: FIRM"});
}

Reply SerialNumber(std::string_view, UnitModel& unit) {
    return Reply::Ok({"SN: " + std::to_string(unit.identity.serialNumber)});
}

Reply Versions(std::string_view, UnitModel& unit) {
    const UnitIdentity& id = unit.identity;
    std::vector<std::string> lines;
    // When versionShowsBootLoader is set, the BL line comes first; the FW line is sent in every
    // case.
    if (id.versionShowsBootLoader) {
        lines.push_back(VersionLine("BL", id.blVersion, id.blImage));
    }
    lines.push_back(VersionLine("FW", id.fwVersion, id.fwImage));
    return Reply::Ok(std::move(lines));
}

Reply McuId(std::string_view, UnitModel& unit) {
    return Reply::Ok({"UID: " + unit.identity.mcuId});
}

}  // namespace

void InstallIdentityCommands(CommandTable& table) {
    // Every handler here ignores its arguments and reads only the unit's state, so "state ..."
    // with extra text answers as "state" does.
    table.Add("?", HardwareInfo);
    table.Add("state", State);
    table.Add("sn", SerialNumber);
    table.Add("version", Versions);
    table.Add("mcuid", McuId);
}

}  // namespace kvxemu
