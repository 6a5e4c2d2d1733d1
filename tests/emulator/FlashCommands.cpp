// The serial flash, in both programs (the boot loader stages firmware there): "sfid" (which
// flash, and its size), "sfrd" (read), "sfer" (erase sectors) and "sfwr" (program bytes); the
// last two only with the unit's access code.
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "emulator/CommandLine.h"
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

// The unit reads into a buffer of this size; a longer read is refused, not cut.
constexpr std::uint64_t kMaxRead = 256;

Reply InvalidArgument() {
    return Reply::Fail({"Invalid argument"});
}

std::optional<std::uint64_t> DecimalArg(std::string_view args, std::string_view key) {
    const auto text = ArgValue(args, key);
    return text ? ParseDecimal(*text) : std::nullopt;
}

Reply Read(std::string_view args, UnitModel& unit) {
    const auto address = DecimalArg(args, "a");
    const auto length = DecimalArg(args, "l");
    if (!address || !length || *length == 0 || *length > kMaxRead ||
        !unit.flash.Contains(*address, *length)) {
        return InvalidArgument();
    }
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string line = "DATA: ";
    line.reserve(line.size() + 2 * *length);
    for (const std::uint8_t byte :
         unit.flash.Read(static_cast<std::uint32_t>(*address), static_cast<std::size_t>(*length))) {
        line += kDigits[byte >> 4];
        line += kDigits[byte & 0x0F];
    }
    return Reply::Ok({std::move(line)});
}

Reply Identify(std::string_view, UnitModel& unit) {
    return Reply::Ok({"ID: " + unit.flashId + "; CAP: " + std::to_string(unit.flash.Capacity())});
}

// The code that allows erasing and writing; a command without it changes nothing.
constexpr std::uint64_t kAccessCode = 5860;

bool Allowed(std::string_view args) {
    return DecimalArg(args, "p") == kAccessCode;
}

Reply Erase(std::string_view args, UnitModel& unit) {
    if (!Allowed(args)) {
        return Reply::Fail({"Access denied"});
    }
    const auto address = DecimalArg(args, "a");
    const auto count = ArgValue(args, "c") ? DecimalArg(args, "c") : std::uint64_t{1};
    if (!address || !count || *count == 0 || *address > UINT32_MAX || *count > UINT32_MAX) {
        return InvalidArgument();
    }
    try {
        unit.flash.EraseSectors(static_cast<std::uint32_t>(*address),
                                static_cast<std::uint32_t>(*count));
    } catch (const std::out_of_range&) {
        return InvalidArgument();
    }
    return Reply::Ok();
}

// The unit writes at most this many bytes per command.
constexpr std::size_t kMaxWrite = 512;

Reply Program(std::string_view args, UnitModel& unit) {
    if (!Allowed(args)) {
        return Reply::Fail({"Access denied"});
    }
    const auto address = DecimalArg(args, "a");
    const auto data = ArgValue(args, "d");
    const auto bytes = data ? ParseHex(*data) : std::nullopt;
    if (!address || !bytes || bytes->empty() || bytes->size() > kMaxWrite ||
        !unit.flash.Contains(*address, bytes->size())) {
        return InvalidArgument();
    }
    unit.flash.Program(static_cast<std::uint32_t>(*address), *bytes);
    return Reply::Ok();
}

}  // namespace

void InstallFlashCommands(CommandTable& table) {
    table.Add("sfid", Identify);
    table.Add("sfrd", Read);
    table.Add("sfer", Erase);
    table.Add("sfwr", Program);
}

}  // namespace kvxemu
