// "sfrd": reading the serial flash, in both programs (the boot loader stages firmware there).
#include <string>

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

}  // namespace

void InstallFlashCommands(CommandTable& table) {
    table.Add("sfrd", Read);
}

}  // namespace kvxemu
