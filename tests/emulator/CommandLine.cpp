/*
 * Helpers that cut a command line into its word and arguments, pick one named value out of the
 * arguments, and turn value text into a number or bytes. A handler receives the arguments from
 * SplitCommand, which CommandTable::Dispatch calls, then asks ArgValue for each key and converts
 * what it gets with ParseDecimal or ParseHex. Both SplitCommand and ArgValue return views into the
 * text they were given, so that text must outlive their results.
 */
#include "emulator/CommandLine.h"

#include <algorithm>
#include <vector>

namespace kvxemu {

CommandParts SplitCommand(std::string_view line) {
    const auto blank = line.find(' ');
    if (blank == std::string_view::npos) {
        // No blank: the whole line is the word, as "sfid" is, and the arguments are empty.
        return {line, {}};
    }
    std::string_view args = line.substr(blank);
    // When only blanks follow the word, find_first_not_of gives npos and the min drops them all,
    // so "nop   " yields empty args rather than a view of blanks.
    args.remove_prefix(std::min(args.size(), args.find_first_not_of(' ')));
    return {line.substr(0, blank), args};
}

std::optional<std::string_view> ArgValue(std::string_view args, std::string_view key) {
    std::size_t pos = 0;
    while (pos < args.size()) {
        const auto start = args.find_first_not_of(' ', pos);
        if (start == std::string_view::npos) {
            break;
        }
        const auto equals = args.find('=', start);
        const auto blank = args.find(' ', start);
        // A token with no "=", or whose first "=" lies in a later token (in "flag a=1" the "=" at
        // 6 comes after the blank at 4), is skipped. When it is the last token, blank is npos,
        // which ends the loop.
        if (equals == std::string_view::npos || equals > blank) {
            pos = blank;  // a token without a value
            continue;
        }
        const std::string_view name = args.substr(start, equals - start);
        const auto valueStart = equals + 1;
        std::string_view value;
        if (valueStart < args.size() && args[valueStart] == '\'') {
            // The closing quote is the last "'" of all the arguments, so in "v='a b' c='x'" the
            // value of v is "a b' c='x" and c is never reached.
            const auto close = args.rfind('\'');
            // With only the opening quote, rfind finds that same quote, so the value runs to the
            // end: "v='abc" gives "abc".
            const auto valueEnd = close > valueStart ? close : args.size();
            value = args.substr(valueStart + 1, valueEnd - valueStart - 1);
            pos = valueEnd == args.size() ? valueEnd : valueEnd + 1;
        } else {
            // An unquoted value stops at the next blank, or at the end of the text when no blank
            // follows.
            value = args.substr(valueStart, blank == std::string_view::npos ? std::string_view::npos
                                                                            : blank - valueStart);
            pos = blank;
        }
        // The first token with the name wins, so in "c=A c=B" the key c gives "A".
        if (name == key) {
            return value;
        }
    }
    return std::nullopt;
}

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty()) {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // value * 10 + digit fits only when value <= (max - digit) / 10. For the last digit of
        // 18446744073709551616, value is 1844674407370955161 and (max - 6) / 10 is
        // 1844674407370955160, so the text is refused; with a final 5 the two are equal and it is
        // taken.
        if (value > (UINT64_MAX - digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::vector<std::uint8_t>> ParseHex(std::string_view text) {
    // Refusing an odd count first keeps text[i + 1] inside the text. Empty text passes and gives
    // no bytes.
    if (text.size() % 2 != 0) {
        return std::nullopt;
    }
    const auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        return -1;
    };
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2) {
        const int high = digit(text[i]);
        const int low = digit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // "A7" gives high 10 and low 7, so 10 << 4 | 7 = 167.
        bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
    }
    return bytes;
}

}  // namespace kvxemu
