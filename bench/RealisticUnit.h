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
// milliseconds (medians of the same kind of run). With `hopMs`, the raw baseline with the design's
// one hop (HopPort) follows: what the hop alone costs against such a unit, and its share of the
// tool's time beyond raw; where the hop alone keeps the tool above the goal, the line says so.
inline void PrintRealistic(const char* what, double toolMs, double rawMs, double hopMs = 0) {
    const double over = (toolMs - rawMs) / rawMs * 100;
    const bool met = over <= kRealisticGoalPercent;
    std::printf(
        "realistic unit (each answer %lld ms after its command): %s: tool %.2f ms, raw %.2f ms, "
        "tool over raw %+.1f%% (goal: at most %.0f%%) %s\n",
        static_cast<long long>(kRealisticAnswerDelay.count()), what, toolMs, rawMs, over,
        kRealisticGoalPercent, Verdict(met));
    if (hopMs <= 0)
        return;
    const double hopOver = (hopMs - rawMs) / rawMs * 100;
    std::printf(
        "  raw + hop %.2f ms: the hop alone %+.1f%% over raw, %.0f%% of the tool's time beyond "
        "raw%s\n",
        hopMs, hopOver, toolMs > rawMs ? (hopMs - rawMs) / (toolMs - rawMs) * 100 : 0.0,
        met                               ? ""
        : hopOver > kRealisticGoalPercent ? "; the hop alone is above the goal"
                                          : "; the rest is the tool's own");
}

// The same for runs of an operation through the window until it unlocked, each beside its raw
// exchanges: the tool's time leaves the deliberate unlock out; what the user waits follows.
inline void PrintRealisticWindow(const char* what, const std::vector<double>& windowMs,
                                 const std::vector<double>& rawMs,
                                 const std::vector<double>& hopMs = {}) {
    std::vector<double> tool;
    for (const double ms : windowMs)
        tool.push_back(ms - kDeliberateUnlockMs);
    const std::string text = std::string(what) + " through the window, less its " +
                             std::to_string(static_cast<int>(kDeliberateUnlockMs)) +
                             " ms deliberate unlock";
    PrintRealistic(text.c_str(), Median(tool), Median(rawMs), Median(hopMs));
    std::printf("  the user waits %.2f ms (the unlock included), %.3f x raw\n", Median(windowMs),
                Median(windowMs) / Median(rawMs));
}

}  // namespace kvxbench
