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

}  // namespace kvxemu
