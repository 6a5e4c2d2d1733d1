// The emulated unit's state as its command handlers see it. Tests set it up before (or while)
// the tool talks to the unit, through Emulator::WithUnit; handlers read and change it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace kvxemu {

enum class UnitMode {
    Firm,  // application firmware runs
    Boot,  // boot loader runs
};

// Who the unit is. Texts are kept as the unit prints them ("1.2", "1.2.345"), so a test can also
// give values the tool must refuse.
struct UnitIdentity {
    std::string name = "KVX7";
    std::string hwVersion = "1.2";
    std::uint16_t hwId = 7;
    std::optional<unsigned> rdp;  // read-protection level; not reported when empty
    std::uint64_t serialNumber = 123456;
    std::string blVersion = "1.0.5";
    std::string fwVersion = "1.2.345";
    std::string mcuId = "0123456789ABCDEF01234567";  // 24 hexadecimal digits
};

struct UnitModel {
    UnitMode mode = UnitMode::Firm;
    UnitIdentity identity;
    // Parameter store: name as sent after "c=" (case kept) -> value text as the unit shows it.
    std::map<std::string, std::string> params;
};

}  // namespace kvxemu
