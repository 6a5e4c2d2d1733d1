// A unit that answers as a real one does over USB at best: each answer comes 1 ms after its
// command. Against it the tool's own cost per command is set beside a realistic round trip
// rather than the few microseconds of an emulated unit that answers at once.
#pragma once

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"

namespace kvxbench {

inline constexpr std::chrono::milliseconds kRealisticAnswerDelay{1};
// The tool's time over raw against such a unit, at most.
inline constexpr double kRealisticGoalPercent = 5;

// From now on `unit` answers every command after kRealisticAnswerDelay.
inline void AnswerAsARealUnit(kvxemu::Emulator& unit) {
    unit.AddFault(kvxemu::Fault::Delay(kRealisticAnswerDelay).Always());
}

// The line, beginning with "realistic unit", that sets the tool beside raw for `what`; times in
// milliseconds (medians of the same kind of run).
inline void PrintRealistic(const char* what, double toolMs, double rawMs) {
    const double over = (toolMs - rawMs) / rawMs * 100;
    std::printf(
        "realistic unit (each answer %lld ms after its command): %s: tool %.2f ms, raw %.2f ms, "
        "tool over raw %+.1f%% (goal: at most %.0f%%) %s\n",
        static_cast<long long>(kRealisticAnswerDelay.count()), what, toolMs, rawMs, over,
        kRealisticGoalPercent, Verdict(over <= kRealisticGoalPercent));
}

// The same for runs of an operation through the window until it unlocked, each beside its raw
// exchanges: the tool's time leaves the deliberate unlock out; what the user waits follows.
inline void PrintRealisticWindow(const char* what, const std::vector<double>& windowMs,
                                 const std::vector<double>& rawMs) {
    std::vector<double> tool;
    for (const double ms : windowMs)
        tool.push_back(ms - kDeliberateUnlockMs);
    const std::string text = std::string(what) + " through the window, less its " +
                             std::to_string(static_cast<int>(kDeliberateUnlockMs)) +
                             " ms deliberate unlock";
    PrintRealistic(text.c_str(), Median(tool), Median(rawMs));
    std::printf("  the user waits %.2f ms (the unlock included), %.3f x raw\n", Median(windowMs),
                Median(windowMs) / Median(rawMs));
}

}  // namespace kvxbench
