// The emulated KVX7 unit that device tests run against.
//
// An Emulator opens two pseudo-terminals, the unit's command port and log port, and serves them
// from one background thread until it is destroyed. The tool under test opens the slave paths
// (CommandPortPath(), LogPortPath()) as its serial ports, exactly as it opens a real unit's.
//
// Command port, from the unit's side: every line the tool writes (bytes up to LF) is one
// command. An empty line is ignored. Any other line is answered, each answer line ending in
// the line end (LF unless Options::lineEnd says otherwise):
//     <the command line as received>
//     ^<data line>           (zero or more, OK only)
//     *
//     * OK
// or, on failure,
//     <the command line as received>
//     <reason line>          (zero or more, e.g. "Unknown name")
//     *
//     * FAIL
// The command word (text before the first blank) picks the handler (see Register and Reply.h);
// an unknown word answers FAIL "Unknown command". Built in, answered from the UnitModel as a
// real unit in either program would: "nop", identification ("?", "state", "sn", "version",
// "mcuid"), serial-flash reads ("sfrd"), parameters ("pget", "pset", "psave", "pload") and the
// live state ("gnss", "io", "adc", "stat", "mdm", "sim", "time", "tcnt", from UnitModel::live);
// CommandTable.h gives their exact answers. Answers go out in order, each as one write unless a
// fault (Fault.h) says otherwise.
//
// Log port: WriteLog() sends one line (with CR LF); StartFlood() sends generated lines as fast
// as the tool reads them. What the tool writes to the log port is read and dropped.
//
// A typical device test:
//
//     kvxemu::Emulator emu;
//     emu.WithUnit([](kvxemu::UnitModel& u) {
//         u.params["IMEI"] = "490154203237518";
//         u.flash.StoreTroubleCode(0, {.code = 80});
//     });
//     emu.AddFault(kvxemu::Fault::Delay(std::chrono::milliseconds(200)).ForWord("state"));
//     ... point the tool at emu.CommandPortPath() / emu.LogPortPath() and run it ...
//     ASSERT_TRUE(emu.WaitForCommands(3, std::chrono::seconds(5)));
//     EXPECT_EQ(emu.ReceivedCommands()[0], "?");
//
// Thread safety: every member function may be called from any thread, also while the tool
// talks to the unit. Handlers run on the emulator's thread with the emulator locked and must not
// call the Emulator; hooks run unlocked (see Hooks).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "emulator/Fault.h"
#include "emulator/Reply.h"
#include "emulator/UnitModel.h"

namespace kvxemu {

class Emulator {
public:
    struct Options {
        UnitModel unit;
        // Line end of command answers. The tool turns every CR it receives into a line end
        // of its own, so it finds an answer's terminator only with LF (or CR) alone; "\r\n" is
        // there to show what a unit with that habit does to it.
        std::string lineEnd = "\n";
    };

    // Opens both ports and starts serving them; throws std::system_error when no
    // pseudo-terminal can be had.
    Emulator();
    explicit Emulator(Options options);
    // Stops the thread and closes every descriptor; a tool that still has the ports open sees
    // them hang up.
    ~Emulator();

    Emulator(const Emulator&) = delete;
    Emulator& operator=(const Emulator&) = delete;

    // --- Ports ---
    // Slave paths such as "/dev/pts/7"; empty while the ports have vanished.
    std::string CommandPortPath() const;
    std::string LogPortPath() const;
    bool Present() const;

    // Closes both ports at once, as if the unit were unplugged: pending output is dropped and
    // the tool's open ports hang up (read gives EOF or EIO, poll gives POLLHUP). No effect when
    // already vanished.
    void Vanish();
    // After a vanish: opens two new ports (new paths, as a re-plugged device may get; the
    // system may also hand out the old numbers) with the same unit model, handlers and faults.
    // No effect while present. During a Restart it brings the unit back early, in the mode
    // the restart asked for.
    void Reappear();

    // What a unit does when it restarts: Vanish() now (hook "vanished" on this thread), then,
    // after `away`, Reappear() on the emulator's thread (hook "reappeared" there), with
    // UnitModel::mode set to `into` first when given (restarting into the boot loader or into
    // the application firmware). Returns at once. A unit already away just comes back after
    // `away`; a second Restart before the return replaces the first one's time and mode.
    // Destroying the emulator before the return drops it.
    void Restart(std::chrono::milliseconds away, std::optional<UnitMode> into = std::nullopt);

    // Each hook runs without the emulator locked and may call it; one that runs on the
    // emulator's thread holds up the ports while it runs, and the destructor waits for it.
    struct Hooks {
        // After the ports closed; on the thread that called Vanish() or Restart(), or on the
        // emulator's thread for Fault::VanishMidAnswer.
        std::function<void()> vanished;
        // After the new ports are open; on the thread that called Reappear(), or on the
        // emulator's thread for the return of a Restart().
        std::function<void()> reappeared;
    };
    void SetHooks(Hooks hooks);

    // --- Unit and its commands ---
    // Adds or replaces the handler of a command word (see Reply.h for the handler's rules).
    void Register(std::string word, CommandHandler handler);

    // Runs `f(UnitModel&)` with the emulator locked and returns what it returns.
    template <class F>
    auto WithUnit(F&& f) {
        using Result = std::invoke_result_t<F&, UnitModel&>;
        if constexpr (std::is_void_v<Result>) {
            Locked([&](UnitModel& unit) { f(unit); });
        } else {
            std::optional<Result> result;
            Locked([&](UnitModel& unit) { result.emplace(f(unit)); });
            return std::move(*result);
        }
    }
    UnitModel Unit() const;  // a copy

    // --- Faults (Fault.h) ---
    void AddFault(Fault fault);
    void ClearFaults();

    // --- What the tool sent on the command port ---
    // Every byte received, in order.
    std::string ReceivedBytes() const;
    // Every complete line received (without its LF), empty lines included; a line longer
    // than 64 KiB is kept cut there, as the unit's command buffer would cut it.
    std::vector<std::string> ReceivedCommands() const;
    // When each line of ReceivedCommands() was complete, in the same order: for timing what the
    // tool does between its commands.
    std::vector<std::chrono::steady_clock::time_point> ReceivedTimes() const;
    // How many of ReceivedCommands() begin with prefix.
    std::size_t CountReceived(std::string_view prefix) const;
    // Waits until at least `count` lines are in ReceivedCommands(); false on time-out.
    bool WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const;
    // Forgets the received bytes and lines (a line being received is kept).
    void ClearReceived();

    // --- Output ---
    // Queues arbitrary bytes on the command port (after any answer already queued).
    void InjectCommandBytes(std::string bytes);
    // Waits until all queued output of both ports has been taken by the ptys (or the ports
    // vanished); false on time-out. Not meaningful while a flood runs.
    bool WaitUntilSent(std::chrono::milliseconds timeout) const;

    // --- Log port ---
    void WriteLog(std::string_view line);  // adds CR LF
    void WriteLogRaw(std::string bytes);
    // Line `index` (0, 1, ...) of a flood, without its line end.
    using FloodLine = std::function<std::string(std::uint64_t index)>;
    // Sends generated lines, each with CR LF, as fast as the log port takes them, until
    // StopFlood() or a vanish. Default lines: "FLOOD <index> " and a fixed filler text.
    void StartFlood(FloodLine makeLine = {});
    // Ends the flood after the batch being written (lines are never cut).
    void StopFlood();
    // Lines of the current (or last) flood that the log port has fully taken.
    std::uint64_t FloodLinesWritten() const;

private:
    struct Impl;
    void Locked(const std::function<void(UnitModel&)>& f);
    std::unique_ptr<Impl> impl_;
};

}  // namespace kvxemu
