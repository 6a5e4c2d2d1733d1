// The emulated unit's state as its command handlers see it. Tests set it up before (or while)
// the tool talks to the unit, through Emulator::Options::unit or Emulator::WithUnit; handlers
// read and change it. The defaults describe a healthy unit running its application firmware.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "emulator/BootLoader.h"
#include "emulator/ConfigStore.h"
#include "emulator/LiveState.h"
#include "emulator/SerialFlash.h"
#include "emulator/UnitStatus.h"

namespace kvxemu {

enum class UnitMode {
    Firm,  // application firmware runs
    Boot,  // boot loader runs
};

// What the boot loader found when it checked a firmware image.
enum class ImageState {
    Verified,   // "verified"
    Unsecure,   // "(unsecure)": not signed, or signed with a development key
    Corrupted,  // "(corrupted)"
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
    ImageState blImage = ImageState::Verified;
    std::string fwVersion = "1.2.345";
    ImageState fwImage = ImageState::Verified;
    // Build time of the running firmware, in seconds since 2020-01-01 00:00:00 UTC as image
    // headers give it; the boot loader compares a staged image's with it. Never reported.
    std::uint32_t fwBuildTime = 86400;
    // False: "version" answers only the firmware line, as older boot loaders do.
    bool versionShowsBootLoader = true;
    std::string mcuId = "0123456789ABCDEF01234567";  // 24 hexadecimal digits
};

struct UnitModel {
    UnitMode mode = UnitMode::Firm;
    UnitIdentity identity;
    // Parameter store of the application firmware: name as sent after "c=" (exact case) ->
    // value text as the unit shows it. The boot loader has none.
    std::map<std::string, std::string> params = {
        {"IMEI", "356938035643809"},
        {"ICCID", "8970199170123456789"},
        {"IMSI", "250991234567890"},
        {"log", "0"},
    };
    // The configuration parameters ("pget", "pset", "psave", "pload"); a name found here is
    // answered from here, any other from `params`.
    ConfigStore config;
    SerialFlash flash;
    // The serial flash's identification as "sfid" reports it (hexadecimal digits).
    std::string flashId = "EF4017";
    // How long the unit is away when it restarts ("rst", "rst m=boot").
    std::chrono::milliseconds restartAway{300};
    // What the state commands report.
    LiveState live;
    // The boot loader's firmware programming (FirmwareCommands.cpp).
    BootLoaderModel boot;
    // What "status" reports (application firmware only).
    UnitStatus status;
};

}  // namespace kvxemu
