// A unit that answers as a real one does over USB at best: each answer comes 1 ms after its
// command. Against it the tool's own cost per command is set beside a realistic round trip
// rather than the few microseconds of an emulated unit that answers at once.
#pragma once

#include <chrono>
#include <cstddef>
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
// The tool's own cost (its time beyond raw) per exchange, at most. The unit's delay is on both
// sides of the percentage, which therefore shrinks as the unit slows; this figure does not.
inline constexpr double kRealisticGoalMicrosPerExchange = 50;

// From now on `unit` answers every command after kRealisticAnswerDelay.
inline void AnswerAsARealUnit(kvxemu::Emulator& unit) {
    unit.AddFault(kvxemu::Fault::Delay(kRealisticAnswerDelay).Always());
}

// The line, beginning with "realistic unit", that sets the tool beside raw for `what`, a run of
// `exchanges` exchanges; times in milliseconds (medians of the same kind of run). The tool's time
// over raw and its own cost per exchange, each with its goal. With `hopMs`, what the raw baseline
// with the design's one hop (HopPort) measured follows.
inline void PrintRealistic(const char* what, std::size_t exchanges, double toolMs, double rawMs,
                           double hopMs = 0) {
    const double n = static_cast<double>(exchanges);
    const double over = (toolMs - rawMs) / rawMs * 100;
    const double ownMicros = (toolMs - rawMs) * 1000 / n;
    std::printf(
        "realistic unit (each answer %lld ms after its command): %s, %zu exchange%s: tool "
        "%.2f ms, raw %.2f ms\n",
        static_cast<long long>(kRealisticAnswerDelay.count()), what, exchanges,
        exchanges == 1 ? "" : "s", toolMs, rawMs);
    std::printf(
        "  tool over raw %+.1f%% (goal: at most %.0f%%) %s; the tool's own cost %.1f us per "
        "exchange beyond raw (goal: at most %.0f us) %s\n",
        over, kRealisticGoalPercent, Verdict(over <= kRealisticGoalPercent), ownMicros,
        kRealisticGoalMicrosPerExchange, Verdict(ownMicros <= kRealisticGoalMicrosPerExchange));
    if (hopMs <= 0)
        return;
    std::printf("  raw + hop %.2f ms: %+.1f%% over raw, %.1f us per exchange beyond raw\n", hopMs,
                (hopMs - rawMs) / rawMs * 100, (hopMs - rawMs) * 1000 / n);
}

// The same for runs of an operation through the window until it unlocked, each beside its raw
// exchanges: the tool's time leaves the deliberate unlock out; what the user waits follows.
inline void PrintRealisticWindow(const char* what, std::size_t exchanges,
                                 const std::vector<double>& windowMs,
                                 const std::vector<double>& rawMs,
                                 const std::vector<double>& hopMs = {}) {
    std::vector<double> tool;
    for (const double ms : windowMs)
        tool.push_back(ms - kDeliberateUnlockMs);
    const std::string text = std::string(what) + " through the window, less its " +
                             std::to_string(static_cast<int>(kDeliberateUnlockMs)) +
                             " ms deliberate unlock";
    PrintRealistic(text.c_str(), exchanges, Median(tool), Median(rawMs), Median(hopMs));
    std::printf("  the user waits %.2f ms (the unlock included), %.3f x raw\n", Median(windowMs),
                Median(windowMs) / Median(rawMs));
}

}  // namespace kvxbench
