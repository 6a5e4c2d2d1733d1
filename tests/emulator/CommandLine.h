// Splitting a command line the way the unit does, for the emulator and its handlers.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace kvxemu {

struct CommandParts {
    std::string_view word;  // text before the first blank
    std::string_view args;  // the rest, without the blanks that separate it from the word
};

CommandParts SplitCommand(std::string_view line);

// The value of `key` in arguments such as "c=IMEI v=5" or "c=APN v='internet a b'": ArgValue(args,
// "c") is "IMEI". An unquoted value ends at the next blank; a value opened by "'" runs to the last
// "'" of the arguments (quotes removed), so it may hold blanks and quotes. Empty optional when
// the key is absent.
std::optional<std::string_view> ArgValue(std::string_view args, std::string_view key);

// A decimal number of digits only (no sign, no blank), as the unit's argument parser takes it;
// empty optional for anything else, or for a value above 2^64 - 1.
std::optional<std::uint64_t> ParseDecimal(std::string_view text);

// Bytes from hexadecimal digits, two per byte, either case; empty optional for an odd count or
// any other character.
std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text);

}  // namespace kvxemu
