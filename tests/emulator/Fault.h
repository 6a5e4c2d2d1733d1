// Scripted misbehaviour of the unit on the command port.
//
// A fault says which commands it hits and what it does to their answers. Build one with a
// factory, narrow it with the selectors, and hand it to Emulator::AddFault:
//
//     emu.AddFault(Fault::Delay(500ms).ForWord("state").Times(2));
//     emu.AddFault(Fault::UnknownName({"IMEI", "ICCID"}));
//     emu.AddFault(Fault::NoiseBefore("\x1b\x07").Matching("^pget c=.*"));
//
// Every fault that matches a command applies to it and uses up one of its `times`; faults
// added for the same command combine (a delay plus byte-by-byte delivery, for example).
// Faults that decide the answer themselves (NoAnswer, Fail, Respond, UnknownName, RawAnswer,
// LongLine with `instead`) keep the command from reaching its handler, so the unit's state does
// not change; the others disturb only the delivery of the handler's answer.
//
// "The answer" below is the complete normal answer: echo line, data or reason lines, the "*"
// line and the "* OK" or "* FAIL" line, each with its line end.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "emulator/Reply.h"

namespace kvxemu {

struct Fault {
    static constexpr std::size_t kMiddle = static_cast<std::size_t>(-1);
    using Ms = std::chrono::milliseconds;

    // --- Effects (one per factory) ---
    // Nothing at all is sent: no echo, no terminator.
    static Fault NoAnswer();
    // The answer is sent after this pause.
    static Fault Delay(Ms delay);
    // FAIL with these reason lines instead of the handler's answer.
    static Fault Fail(std::vector<std::string> reasons);
    // This reply instead of the handler's.
    static Fault Respond(Reply reply);
    // FAIL "Unknown name" for "pget c=<NAME>" and "pset c=<NAME> ..." with one of these names.
    // Unlike the other faults it lasts until ClearFaults(): a name the unit does not know stays
    // unknown.
    static Fault UnknownName(std::vector<std::string> names);
    // These bytes (noise, control bytes) are sent just before the answer.
    static Fault NoiseBefore(std::string bytes);
    // These bytes are inserted into the answer after `offset` of its bytes (kMiddle: half).
    static Fault NoiseInside(std::string bytes, std::size_t offset = kMiddle);
    // Every byte is written on its own, with this pause before each byte after the first.
    static Fault ByteByByte(Ms pause);
    // The answer is sent up to the middle of its terminator ("*" line end "* OK" line end), or
    // up to `offset` bytes into it; the rest follows after the pause.
    static Fault SplitTerminator(Ms pause, std::size_t offset = kMiddle);
    // `length` printable characters ("ABC...Z" repeated) without a line end, sent before the
    // answer, or instead of it.
    static Fault LongLine(std::size_t length, bool instead = false);
    // These bytes instead of the answer (no echo, no terminator of its own).
    static Fault RawAnswer(std::string bytes);
    // The answer's first line is this text instead of the command as received; an empty text
    // gives an empty first line, as from a unit that does not echo its commands.
    static Fault Echo(std::string line);
    // Only the first `bytes` bytes of the answer are sent; the rest never comes.
    static Fault CutAfter(std::size_t bytes);
    // After `bytes` bytes of the answer (kMiddle: half) both ports vanish, as by
    // Emulator::Vanish(), once the tool has read those bytes (at most a second later: a pty
    // throws away what is unread when it closes).
    static Fault VanishMidAnswer(std::size_t bytes = kMiddle);
    // As VanishMidAnswer, after the command has reached its handler, and the unit comes back
    // after UnitModel::restartAway as one whose power went with its cable: it starts afresh,
    // its boot loader examining the image staged in the serial flash (StartUnit) before it
    // starts the application firmware.
    static Fault PowerCutMidAnswer(std::size_t bytes = kMiddle);

    // --- Selection (chainable) ---
    // Only commands with this word (text before the first blank).
    Fault& ForWord(std::string commandWord);
    // Only commands whose whole line contains a match of this ECMAScript regular expression.
    Fault& Matching(const std::string& regex);
    // Only "pget"/"pset" commands whose "c=" value is one of these names (exact case).
    Fault& ForParams(std::vector<std::string> names);
    // Lets the first `count` matching commands pass untouched (the third block of a transfer,
    // say, is then hit with Skip(2)); `times` counts from the first one hit.
    Fault& Skip(int count);
    // For this many matching commands (default 1); then it is gone.
    Fault& Times(int count);
    // For every matching command until ClearFaults().
    Fault& Always();

    // --- The description itself (set by the factories above) ---
    std::string word;
    std::optional<std::regex> pattern;
    std::vector<std::string> params;
    int skip = 0;   // matching commands still to let pass
    int times = 1;  // 0 or less: unlimited

    bool noAnswer = false;
    std::optional<Reply> reply;
    std::optional<std::string> rawAnswer;
    std::optional<std::string> echo;
    Ms delay{0};
    std::string noiseBefore;
    std::string noiseInside;
    std::size_t noiseOffset = kMiddle;
    Ms bytePause{0};
    bool byteByByte = false;
    std::optional<Ms> splitPause;
    std::size_t splitOffset = kMiddle;
    std::size_t longLine = 0;
    bool longLineInstead = false;
    std::optional<std::size_t> cutAfter;
    std::optional<std::size_t> vanishAfter;
    bool powerCut = false;  // the vanish is a power cut: the unit starts again

    // True when this fault decides the answer without the handler.
    bool DecidesAnswer() const;
    // True when this fault applies to `line`.
    bool Matches(std::string_view line) const;
    // Adds `other`'s effects to this one's (for several faults on one command).
    void Merge(const Fault& other);
};

}  // namespace kvxemu
