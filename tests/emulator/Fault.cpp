/*
 * Describes one scripted misbehaviour for the emulator's command port. Each factory starts from a
 * default Fault, which applies to any command once, and sets a single effect. The chainable
 * selectors narrow which commands it hits and how often. Matches tests a received command line
 * against word, "c=" name and pattern together. DecidesAnswer tells whether the handler is
 * bypassed. Merge folds several matching faults into one effect set for a single command.
 */
#include "emulator/Fault.h"

#include <algorithm>

#include "emulator/CommandLine.h"

namespace kvxemu {

Fault Fault::NoAnswer() {
    Fault f;
    f.noAnswer = true;
    return f;
}

Fault Fault::Delay(Ms delayBy) {
    Fault f;
    f.delay = delayBy;
    return f;
}

Fault Fault::Fail(std::vector<std::string> reasons) {
    return Respond(Reply::Fail(std::move(reasons)));
}

Fault Fault::Respond(Reply answer) {
    Fault f;
    f.reply = std::move(answer);
    return f;
}

Fault Fault::UnknownName(std::vector<std::string> names) {
    // Gives the FAIL reply, limits it to "pget"/"pset" with one of the names, and makes it
    // unlimited, since a times of 0 never runs out.
    Fault f = Fail({"Unknown name"});
    f.ForParams(std::move(names)).Always();
    return f;
}

Fault Fault::NoiseBefore(std::string bytes) {
    Fault f;
    f.noiseBefore = std::move(bytes);
    return f;
}

Fault Fault::NoiseInside(std::string bytes, std::size_t offset) {
    Fault f;
    f.noiseInside = std::move(bytes);
    f.noiseOffset = offset;
    return f;
}

Fault Fault::ByteByByte(Ms pause) {
    Fault f;
    f.byteByByte = true;
    f.bytePause = pause;
    return f;
}

Fault Fault::SplitTerminator(Ms pause, std::size_t offset) {
    Fault f;
    f.splitPause = pause;
    f.splitOffset = offset;
    return f;
}

Fault Fault::LongLine(std::size_t length, bool instead) {
    Fault f;
    f.longLine = length;
    f.longLineInstead = instead;
    return f;
}

Fault Fault::RawAnswer(std::string bytes) {
    Fault f;
    f.rawAnswer = std::move(bytes);
    return f;
}

Fault Fault::Echo(std::string line) {
    Fault f;
    f.echo = std::move(line);
    return f;
}

Fault Fault::CutAfter(std::size_t bytes) {
    Fault f;
    f.cutAfter = bytes;
    return f;
}

Fault Fault::VanishMidAnswer(std::size_t bytes) {
    Fault f;
    f.vanishAfter = bytes;
    return f;
}

Fault Fault::PowerCutMidAnswer(std::size_t bytes) {
    // Keeps VanishMidAnswer's byte offset and only adds the powerCut flag, so both vanish at the
    // same point in the answer.
    Fault f = VanishMidAnswer(bytes);
    f.powerCut = true;
    return f;
}

Fault& Fault::ForWord(std::string commandWord) {
    word = std::move(commandWord);
    return *this;
}

Fault& Fault::Matching(const std::string& regex) {
    // The expression is compiled here, when the fault is built, so a malformed one throws
    // std::regex_error at this call rather than when a command arrives.
    pattern.emplace(regex, std::regex::ECMAScript);
    return *this;
}

Fault& Fault::ForParams(std::vector<std::string> names) {
    params = std::move(names);
    return *this;
}

Fault& Fault::Skip(int count) {
    skip = count;
    return *this;
}

Fault& Fault::Times(int count) {
    times = count;
    return *this;
}

Fault& Fault::Always() {
    return Times(0);
}

bool Fault::DecidesAnswer() const {
    // A LongLine sent before the answer still lets the handler run; only `instead` replaces its
    // answer.
    return noAnswer || reply || rawAnswer || (longLine > 0 && longLineInstead);
}

bool Fault::Matches(std::string_view line) const {
    // Every selector that is set must agree, and unset ones pass any line. With params {"IMEI"},
    // "pget c=IMEI" matches, "pset c=imei ..." does not (exact case), and "state" fails on its
    // word.
    const CommandParts parts = SplitCommand(line);
    if (!word.empty() && parts.word != word) {
        return false;
    }
    if (!params.empty()) {
        if (parts.word != "pget" && parts.word != "pset") {
            return false;
        }
        const auto name = ArgValue(parts.args, "c");
        if (!name || std::find(params.begin(), params.end(), *name) == params.end()) {
            return false;
        }
    }
    // The search runs over the whole line, word included, so "^pget" anchors at the start of the
    // command.
    if (pattern && !std::regex_search(line.begin(), line.end(), *pattern)) {
        return false;
    }
    return true;
}

// Booleans are ORed and delays add (200ms and 300ms give 500ms). Reply, raw answer, echo, split
// and vanish point take the later fault's value. Byte pause and long line keep the larger value.
void Fault::Merge(const Fault& other) {
    noAnswer = noAnswer || other.noAnswer;
    if (other.reply) {
        reply = other.reply;
    }
    if (other.rawAnswer) {
        rawAnswer = other.rawAnswer;
    }
    if (other.echo) {
        echo = other.echo;
    }
    delay += other.delay;
    noiseBefore += other.noiseBefore;
    if (!other.noiseInside.empty()) {
        if (noiseInside.empty()) {
            // The first fault to bring inside noise fixes the offset; later noise is appended at
            // that same place.
            noiseOffset = other.noiseOffset;
        }
        noiseInside += other.noiseInside;
    }
    if (other.byteByByte) {
        byteByByte = true;
        bytePause = std::max(bytePause, other.bytePause);
    }
    if (other.splitPause) {
        splitPause = other.splitPause;
        splitOffset = other.splitOffset;
    }
    longLine = std::max(longLine, other.longLine);
    longLineInstead = longLineInstead || other.longLineInstead;
    if (other.cutAfter) {
        // The smaller cut wins: with 40 and 25, only 25 bytes are ever sent.
        cutAfter = cutAfter ? std::min(*cutAfter, *other.cutAfter) : *other.cutAfter;
    }
    if (other.vanishAfter) {
        vanishAfter = other.vanishAfter;
    }
    powerCut = powerCut || other.powerCut;
}

}  // namespace kvxemu
