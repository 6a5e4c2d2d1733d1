/*
 * Builds the answer text that the command port sends back: the echo line, then data or reason
 * lines, then the terminator. It can also disturb that answer with injected faults before handing
 * it to the output queue. QueueAnswer first picks a body: a junk long line, a raw text, or the
 * formatted answer, possibly with a replaced echo or reply. It then inserts noise, adds leading
 * noise or junk, and truncates the stream for a cut or a vanish. It may split the stream inside
 * the terminator with a pause, and writes whole parts or single bytes with pauses between them. A
 * vanish is signalled only after the last write.
 */
#include "emulator/Answer.h"

#include <algorithm>
#include <vector>

namespace kvxemu {
namespace {

// Marks an answer whose terminator position is unknown, that is, a long-line or raw answer;
// splitting needs a known terminator and is skipped for these.
constexpr std::size_t kNone = std::string::npos;

std::string LongLineText(std::size_t length) {
    std::string text(length, 'A');
    for (std::size_t i = 0; i < length; ++i) {
        // The letters cycle through the alphabet, so a length of 28 gives "ABC…XYZAB".
        text[i] = static_cast<char>('A' + i % 26);
    }
    return text;
}

std::string Terminator(bool ok, std::string_view lineEnd) {
    // With lineEnd "\r\n" and ok, this gives "*\r\n* OK\r\n", which is 9 bytes; QueueAnswer
    // measures the terminator by rebuilding it here.
    std::string text = "*";
    text += lineEnd;
    text += ok ? "* OK" : "* FAIL";
    text += lineEnd;
    return text;
}

std::size_t OffsetOrMiddle(std::size_t offset, std::size_t size) {
    // Fault::kMiddle picks half the size; any other offset is clamped to the size, so offset 100
    // on a 40-byte answer gives 40.
    return offset == Fault::kMiddle ? size / 2 : std::min(offset, size);
}

}  // namespace

std::string FormatAnswer(std::string_view commandLine, const Reply& reply,
                         std::string_view lineEnd) {
    std::string text(commandLine);
    text += lineEnd;
    for (const std::string& line : reply.lines) {
        if (reply.ok) {
            // Only the lines of an OK reply get the "^" data prefix; the reason lines of a failed
            // reply go out bare.
            text += '^';
        }
        text += line;
        text += lineEnd;
    }
    text += Terminator(reply.ok, lineEnd);
    return text;
}

void QueueAnswer(OutputQueue& out, std::string_view commandLine, const Reply& reply,
                 const Fault& faults, std::string_view lineEnd) {
    if (faults.noAnswer) {
        return;
    }
    // A reply held by the fault replaces the command's own, both in the formatted text and in the
    // terminator that is measured below.
    const Reply& effective = faults.reply ? *faults.reply : reply;

    // The answer proper, and where its terminator starts (kNone when it has none).
    std::string answer;
    std::size_t terminatorAt = kNone;
    std::size_t terminatorSize = 0;
    if (faults.longLine > 0 && faults.longLineInstead) {
        answer = LongLineText(faults.longLine);
    } else if (faults.rawAnswer) {
        answer = *faults.rawAnswer;
    } else {
        answer = FormatAnswer(faults.echo ? std::string_view(*faults.echo) : commandLine, effective,
                              lineEnd);
        terminatorSize = Terminator(effective.ok, lineEnd).size();
        // The formatted answer always ends with its terminator, so the terminator starts at the
        // answer size minus the terminator size.
        terminatorAt = answer.size() - terminatorSize;
    }
    if (!faults.noiseInside.empty()) {
        const std::size_t at = OffsetOrMiddle(faults.noiseOffset, answer.size());
        answer.insert(at, faults.noiseInside);
        // Noise inserted at or before the terminator's start pushes the terminator back by the
        // size of the noise; noise inserted inside or after it leaves the start where it was.
        if (terminatorAt != kNone && at <= terminatorAt) {
            terminatorAt += faults.noiseInside.size();
        }
    }

    std::string prefix = faults.noiseBefore;
    if (faults.longLine > 0 && !faults.longLineInstead) {
        prefix += LongLineText(faults.longLine);
    }
    const std::size_t answerSize = answer.size();
    // The cut and vanish offsets count from the start of the answer, not of the stream; with a
    // 3-byte prefix and cutAfter 5, 8 bytes go out.
    std::string stream = prefix + answer;

    // How much of the stream goes out at all.
    std::size_t end = stream.size();
    if (faults.cutAfter) {
        end = std::min(end, prefix.size() + std::min(*faults.cutAfter, answerSize));
    }
    if (faults.vanishAfter) {
        end = std::min(end, prefix.size() + OffsetOrMiddle(*faults.vanishAfter, answerSize));
    }
    stream.resize(end);

    // Where the stream pauses between its parts.
    std::vector<std::size_t> cuts{0};
    if (faults.splitPause && terminatorAt != kNone) {
        // The pause falls inside the terminator; with kMiddle and a 9-byte terminator, it falls 4
        // bytes into it.
        const std::size_t cut =
            prefix.size() + terminatorAt + OffsetOrMiddle(faults.splitOffset, terminatorSize);
        // A cut at 0, or at or past the end of a truncated stream, would make an empty part, so no
        // pause is added for it.
        if (cut > 0 && cut < stream.size()) {
            cuts.push_back(cut);
        }
    }
    cuts.push_back(stream.size());

    // The delay comes before the first byte of any part.
    out.Pause(faults.delay);
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        if (i > 0) {
            out.Pause(*faults.splitPause);
        }
        const std::string_view part =
            std::string_view(stream).substr(cuts[i], cuts[i + 1] - cuts[i]);
        if (!faults.byteByByte) {
            out.Write(std::string(part));
            continue;
        }
        for (std::size_t k = 0; k < part.size(); ++k) {
            // No pause goes before the very first byte; at the start of a later part, the split
            // pause is followed by a byte pause as well.
            if (i > 0 || k > 0) {
                out.Pause(faults.bytePause);
            }
            out.Write(std::string(1, part[k]));
        }
    }
    // Vanishing comes after whatever part of the stream was written, so the reader first sees the
    // truncated answer and then loses the port.
    if (faults.vanishAfter) {
        out.Vanish();
    }
}

}  // namespace kvxemu
