// The configuration Read and Write as the user starts them in the window, and the same exchanges
// done raw: what the benchmarks that time a whole configuration transfer share.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "config/DeviceConfig.h"
#include "emulator/Emulator.h"
#include "support/PortChannel.h"

namespace kvxbench {

// Gives the unit a VIN and a vehicle type: the Write takes the editor's values, and the editor
// asks before it takes a configuration without them.
inline void HoldVehicle(kvxemu::Emulator& unit) {
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"EGTS_VEHICLE_VIN", "XTA21099012345678"},
          {"EGTS_VEHICLE_TYPE", "1"}})
        unit.WithUnit([&](kvxemu::UnitModel& u) {
            u.config.live[name].value = value;
            u.config.saved[name].value = value;  // "pload" brings the saved values back
        });
}

// The configuration Read (or Write) sequence over `channel`, into (or from) `config`, without a
// window; false when it failed. The channel and the record are the caller's, made before.
inline bool ChannelTransfer(kvx::CommandChannel& channel, kvx::TConfigData& config, bool read) {
    QString error;
    QStringList skipped;
    return read ? kvx::ReadDeviceConfig(channel, config, error, skipped, {})
                : kvx::WriteDeviceConfig(channel, config, error, skipped, {});
}

// The commands the Read (or the Write) sends, as the unit received them; empty when the sequence
// failed.
inline std::vector<std::string> TransferCommands(kvxemu::Emulator& unit, bool read) {
    unit.ClearReceived();
    kvxtest::PortChannel channel(unit.CommandPortPath());
    kvx::TConfigData config;
    kvx::SetDefaultConfig(config);
    return ChannelTransfer(channel, config, read) ? unit.ReceivedCommands()
                                                  : std::vector<std::string>{};
}

// The commands' exchanges over a raw port; false when one fails.
template <class Port>
bool RawExchanges(Port& port, const std::vector<std::string>& commands) {
    for (const std::string& command : commands) {
        if (!port.Exchange(command))
            return false;
    }
    return true;
}

// Read (or Write) chosen in the window of an identified unit, until the interface unlocks; false
// when the window refused it, it did not unlock or the transfer reported an error.
inline bool WindowTransfer(TMainForm& form, bool read) {
    const bool unlocked = RunUntilUnlocked(form, [&] {
        if (read)
            form.ActionReadExecute();
        else
            form.ActionWriteExecute();
    });
    return unlocked && form.FConfig.FIOError.isEmpty();
}

// The Read's goal, the window shown: its own time at most 1.5 x the raw exchanges of the run.
inline constexpr double kReadGoalRatio = 1.5;
inline constexpr char kReadGoalText[] = "at most 1.5 x the raw exchanges";
inline double ReadGoalMs(double rawMs) {
    return kReadGoalRatio * rawMs;
}

// Window runs of a transfer beside the raw exchanges of the same runs: window / raw, the window's
// own time and whether it meets a goal; `goalMs(raw)` is the most own time the goal allows
// beside raw exchanges of `raw` ms.
template <class Goal>
void ReportWindow(const char* name, const std::vector<double>& windowMs,
                  const std::vector<double>& rawMs, const char* goalText, Goal goalMs) {
    const double raw = Median(rawMs);
    const std::vector<double> own = PairedBeyond(windowMs, rawMs, kDeliberateUnlockMs);
    const double ownMs = Median(own);
    const double allowed = goalMs(raw);
    std::printf("  %s: window / raw %.2f; own time %.2f ms (10th %.2f, 90th %.2f) = %.2f x raw\n",
                name, Median(windowMs) / raw, ownMs, Percentile(own, 10), Percentile(own, 90),
                ownMs / raw);
    PrintUserWait(name, windowMs, rawMs, kDeliberateUnlockMs);
    std::printf("    goal: own time %s (%.2f ms here): %s\n", goalText, allowed,
                Verdict(ownMs <= allowed));
}

}  // namespace kvxbench
