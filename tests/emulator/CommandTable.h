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
// Answers below are data lines without the "^" the emulator adds; <x> is a field of the
// UnitModel. A command the running program does not have answers FAIL "Unknown command", as an
// unknown word does.
void InstallBuiltinCommands(CommandTable& table);

// Identification, in both modes (IdentityCommands.cpp):
//   "?"        "<name>; HWVER: <hwVersion>; HWID: <hwId>" and, when rdp is set, "; RDP: <rdp>"
//   "state"    "MODE: FIRM" or "MODE: BOOT"
//   "sn"       "SN: <serialNumber>" (decimal)
//   "version"  "BL: Version: <blVersion>; Image: <state>" (unless !versionShowsBootLoader), then
//              "FW: Version: <fwVersion>; Image: <state>"; <state> is "verified", "(unsecure)"
//              or "(corrupted)", kept out of the Version field since the tool reads that field
//              and looks for the marks anywhere in the line
//   "mcuid"    "UID: <mcuId>"
// Arguments are ignored.
void InstallIdentityCommands(CommandTable& table);

// Serial flash, in both modes (FlashCommands.cpp):
//   "sfid"     "ID: <flashId>; CAP: <capacity>" (capacity decimal)
//   "sfrd a=<address> l=<length>" (decimal): "DATA: <2*length upper-case hex digits>" for a
//   length of 1 to 256 inside the capacity; otherwise (or a missing or non-decimal argument)
//   FAIL "Invalid argument".
//   "sfer a=<address> [c=<sectors>] p=5860": erases c (default 1) sectors of 4096 bytes from
//   the sector starting at a; OK, or FAIL "Invalid argument" (not a sector start, past the end).
//   "sfwr a=<address> p=5860 d=<hex>": programs 1 to 512 bytes at a (bits are only cleared, as
//   flash programming does); OK, or FAIL "Invalid argument".
//   Without p=5860, "sfer" and "sfwr" answer FAIL "Access denied" and change nothing.
void InstallFlashCommands(CommandTable& table);

// Restart, in both modes (RestartCommands.cpp):
//   "rst"        OK, then the ports vanish once the answer is read and come back after
//                UnitModel::restartAway running the application firmware
//   "rst m=boot" the same, coming back in the boot loader
void InstallRestartCommands(CommandTable& table);

// Firmware programming, boot loader only (FirmwareCommands.cpp; state in BootLoader.h):
//   "fwupd op=init"          opens a session (forgetting any earlier one); OK
//   "fwupd op=dnld d=<hex>"  first the 384-byte image header: FAIL "Invalid header" (length or
//                            "KVX7"), "Incompatible hardware" (hwid), "Invalid image size" (size
//                            not 1024..limit of its base, or not a multiple of 16); then payload
//                            blocks of 1 to 1024 bytes, in order: FAIL "Image overflow" past the
//                            header's size; OK
//   "fwupd op=done"          FAIL "Incomplete image" (payload short), "Digest mismatch" (SHA-1);
//                            else programs the image (blVersion or fwVersion "a.b.c" from the
//                            header's version, or BootLoaderModel::unversionedImageRuns when
//                            it gives none) and answers OK; a boot-loader image restarts the
//                            unit at once (as does an application image with
//                            restartAfterApplication), through StartUnit
//   OK answers of "dnld" and "done" carry BootLoaderModel::answerLines as data lines.
//   Without "op=init" first: FAIL "Not initialized". In the application firmware: FAIL
//   "Unknown command".
// Every restart goes through StartUnit (BootLoader.h): a whole application image staged at
// serial-flash address 0 (header, then payload from 384), newer by version or build date or
// over a corrupted firmware, is programmed on the way; the unit comes back in its boot loader
// when asked to or when it has no application firmware.
void InstallFirmwareCommands(CommandTable& table);

// Parameter store, application firmware only (ParamCommands.cpp); names are exact case:
//   "pget c=<name>": "Name: <name>; Value: <value>" for a name in `config.live` (its value text)
//   or else in `params`; FAIL "Unknown name" for any other name, FAIL "Invalid argument"
//   without "c=".
//   "pset c=<name> v=<value>" (or v='<value>', quotes removed): OK after storing the value;
//   FAIL "Invalid value" when a configuration parameter does not take it (see AcceptsValue),
//   "Read only" for the unit's identity values, "Unknown name", or "Invalid argument" without
//   "c=" or "v=". A name only in `params` takes any text.
//   "psave ..." copies `config.live` to `config.saved`; "pload ..." copies it back; both OK.
void InstallParamCommands(CommandTable& table);

// Live state, application firmware only (StateCommands.cpp); each answers one line built from
// UnitModel::live, its fields in this order, a field left out when its value is empty:
//   "gnss"   "State: ; Date: ; Time: ; Status: ; Lat: ; Lon: ; Spd: ; Dir: ; Sat: ; Hdop: ; Alt: "
//   "io"     "SOS: ; DOF: ; DIN: ; IGN: "
//   "adc"    "VEXT: ; VBAT: ; VIN1: ; TEMP: "
//   "stat"   "HWERR: "
//   "mdm"    "State: ; CREG: ; CGREG: ; CEREG: ; RSSI: ; SIM: ; PROF: ; CPSI: "
//   "time"   "TIME: "
//   "tcnt"   "TCNT: "
//   "sim"    one line "SIM: <slot>; ICCID: ; IMSI: ; SPN: " per inserted SIM, slot 1 first
// Slow, failed or missing answers come from faults (Fault.h).
void InstallStateCommands(CommandTable& table);
// Status, application firmware only (StatusCommands.cpp):
//   "status"   one data line per entry of UnitModel::status.entries, in order (none: a bare OK)
void InstallStatusCommands(CommandTable& table);

}  // namespace kvxemu
