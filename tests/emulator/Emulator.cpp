#include "emulator/Emulator.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "emulator/Answer.h"
#include "emulator/BootLoader.h"
#include "emulator/CommandTable.h"
#include "emulator/Fd.h"
#include "emulator/OutputQueue.h"
#include "emulator/Pty.h"

namespace kvxemu {
namespace {

using Clock = OutputQueue::Clock;

// Longest command line kept; the rest of a longer line is dropped up to its LF, as a unit with
// a fixed command buffer would. ReceivedBytes() still holds every byte.
constexpr std::size_t kMaxCommandLine = 64 * 1024;
// Flood lines are queued in batches so that one write carries many of them.
constexpr std::uint64_t kFloodBatch = 32;
// Batches written per wake-up at most, so that a fast reader of the log port cannot keep the
// thread away from the command port.
constexpr int kFloodBatchesPerTurn = 16;
// When the system has no pseudo-terminal to give for a restart's return, try again this much later.
constexpr auto kReturnRetry = std::chrono::milliseconds(100);

std::string DefaultFloodLine(std::uint64_t index) {
    return "FLOOD " + std::to_string(index) + " the quick brown fox jumps over the lazy dog";
}

struct Ports {
    Pty command;
    Pty log;
};

}  // namespace

struct Emulator::Impl {
    explicit Impl(Options options)
        : unit(std::move(options.unit)), lineEnd(std::move(options.lineEnd)) {
        InstallBuiltinCommands(commands);
        wake = Fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
        if (!wake) {
            throw std::system_error(errno, std::generic_category(), "eventfd");
        }
        ports.emplace(Ports{Pty::Open(), Pty::Open()});
        thread = std::thread([this] { Run(); });
    }

    ~Impl() {
        {
            std::lock_guard lock(mu);
            stop = true;
        }
        Wake();
        thread.join();
    }

    void Wake() const {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t n = ::write(wake.Get(), &one, sizeof one);
    }

    // --- Emulator thread ---

    void Run() {
        std::array<char, 64 * 1024> buffer{};
        for (;;) {
            std::array<pollfd, 3> fds{};
            nfds_t count = 0;
            int timeoutMs = -1;
            {
                std::lock_guard lock(mu);
                if (stop) {
                    return;
                }
                fds[count++] = {wake.Get(), POLLIN, 0};
                if (ports) {
                    fds[count++] = {
                        ports->command.Master(),
                        static_cast<short>(POLLIN | (commandOut.WantsWritable() ? POLLOUT : 0)), 0};
                    // A flood comes back as soon as the pty has room again.
                    const bool logWrites = logOut.WantsWritable() || flooding;
                    fds[count++] = {ports->log.Master(),
                                    static_cast<short>(POLLIN | (logWrites ? POLLOUT : 0)), 0};
                }
                timeoutMs = TimeoutMs(Clock::now());
            }
            const int ready = ::poll(fds.data(), count, timeoutMs);
            if (ready < 0 && errno != EINTR) {
                return;  // cannot happen with valid descriptors; do not spin
            }

            bool vanishedNow = false;
            bool returnedNow = false;
            Hooks hooksNow;
            {
                std::lock_guard lock(mu);
                if (stop) {
                    return;
                }
                ++turns;
                returnedNow = ReturnIfDue(Clock::now());
                if (fds[0].revents & POLLIN) {
                    std::uint64_t value = 0;
                    [[maybe_unused]] const ssize_t n = ::read(wake.Get(), &value, sizeof value);
                }
                if (ports && count == 3) {
                    if (fds[1].revents & POLLIN) {
                        ReadCommandPort(buffer.data(), buffer.size());
                    }
                    if (fds[2].revents & POLLIN) {
                        DrainLogPort(buffer.data(), buffer.size());
                    }
                }
                vanishedNow = Pump();
                if (vanishedNow || returnedNow) {
                    hooksNow = hooks;
                }
            }
            changed.notify_all();
            // Never both in one turn: ports that have just returned have nothing queued yet.
            if (returnedNow && hooksNow.reappeared) {
                hooksNow.reappeared();
            }
            if (vanishedNow && hooksNow.vanished) {
                hooksNow.vanished();
            }
        }
    }

    int TimeoutMs(Clock::time_point now) const {
        std::optional<Clock::time_point> next = commandOut.Deadline();
        for (const auto& other : {logOut.Deadline(), returnAt}) {
            if (other && (!next || *other < *next)) {
                next = other;
            }
        }
        if (!next) {
            return -1;
        }
        if (*next <= now) {
            return 0;
        }
        return static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(*next - now).count());
    }

    void ReadCommandPort(char* buffer, std::size_t size) {
        for (;;) {
            const ssize_t n = ::read(ports->command.Master(), buffer, size);
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                return;
            }
            const std::string_view bytes(buffer, static_cast<std::size_t>(n));
            received += bytes;
            for (const char c : bytes) {
                if (c != '\n') {
                    if (lineBuffer.size() < kMaxCommandLine) {
                        lineBuffer += c;
                    }
                    continue;
                }
                receivedLines.push_back(lineBuffer);
                receivedTimes.push_back(Clock::now());
                HandleLine(lineBuffer);
                lineBuffer.clear();
            }
            if (static_cast<std::size_t>(n) < size) {
                return;
            }
        }
    }

    void DrainLogPort(char* buffer, std::size_t size) const {
        while (::read(ports->log.Master(), buffer, size) == static_cast<ssize_t>(size)) {
        }
    }

    void HandleLine(const std::string& line) {
        if (line.empty()) {
            return;
        }
        Fault merged;
        for (auto it = faults.begin(); it != faults.end();) {
            if (!it->Matches(line)) {
                ++it;
                continue;
            }
            if (it->skip > 0) {
                --it->skip;
                ++it;
                continue;
            }
            merged.Merge(*it);
            if (it->times > 0 && --it->times == 0) {
                it = faults.erase(it);
            } else {
                ++it;
            }
        }
        const Reply reply = merged.DecidesAnswer() ? Reply{} : commands.Dispatch(line, unit);
        QueueAnswer(commandOut, line, reply, merged, lineEnd);
        if (reply.restartInto) {
            // The ports go once the tool has read the answer; the unit comes back later.
            commandOut.Vanish();
            restartAfterVanish = reply.restartInto;
        } else if (merged.powerCut && merged.vanishAfter) {
            // The answer's vanish is queued already; the unit comes back as from a power-on.
            restartAfterVanish = StartUnit(unit, UnitMode::Firm);
        }
    }

    // Writes what is due on both ports; true when the ports vanished on the way.
    bool Pump() {
        if (!ports) {
            return false;
        }
        const auto now = Clock::now();
        if (commandOut.Pump(ports->command, now).vanish) {
            const std::optional<UnitMode> restart = restartAfterVanish;
            CloseAll();
            if (restart) {
                returnAt = now + unit.restartAway;
                returnMode = restart;
            }
            return true;
        }
        floodWritten += logOut.Pump(ports->log, now).linesDone;
        for (int turn = 0; flooding && logOut.Empty() && turn < kFloodBatchesPerTurn; ++turn) {
            std::string batch;
            for (std::uint64_t i = 0; i < kFloodBatch; ++i) {
                batch += floodLine(floodNext++);
                batch += "\r\n";
            }
            logOut.Write(std::move(batch), kFloodBatch);
            floodWritten += logOut.Pump(ports->log, now).linesDone;
        }
        return false;
    }

    // Brings a restarted unit back once its time has come; true when it came back now.
    bool ReturnIfDue(Clock::time_point now) {
        if (!returnAt || now < *returnAt) {
            return false;
        }
        if (ports) {
            returnAt.reset();
            return false;
        }
        try {
            Ports fresh{Pty::Open(), Pty::Open()};
            EnterReturnedMode();
            ports.emplace(std::move(fresh));
            return true;
        } catch (const std::system_error&) {
            returnAt = now + kReturnRetry;
            return false;
        }
    }

    // --- Any thread, with `mu` held ---

    // Ends a pending restart: the unit comes back in the mode the restart asked for.
    void EnterReturnedMode() {
        if (returnAt && returnMode) {
            unit.mode = *returnMode;
        }
        returnAt.reset();
        returnMode.reset();
    }

    void CloseAll() {
        restartAfterVanish.reset();
        ports.reset();
        commandOut.Clear();
        logOut.Clear();
        lineBuffer.clear();
        flooding = false;
    }

    bool Sent() const { return !ports || (commandOut.Empty() && logOut.Empty()); }

    mutable std::mutex mu;
    mutable std::condition_variable changed;  // lines received, output sent, ports vanished

    UnitModel unit;
    const std::string lineEnd;
    CommandTable commands;
    std::vector<Fault> faults;
    Hooks hooks;

    std::optional<Ports> ports;
    // A restart's return: when, and into which program.
    std::optional<Clock::time_point> returnAt;
    std::optional<UnitMode> returnMode;
    // The queued vanish is a restart into this program, not an unplugging.
    std::optional<UnitMode> restartAfterVanish;
    OutputQueue commandOut;
    OutputQueue logOut;

    std::string lineBuffer;
    std::string received;
    std::vector<std::string> receivedLines;
    std::vector<Clock::time_point> receivedTimes;  // one per line of receivedLines

    bool flooding = false;
    FloodLine floodLine;
    std::uint64_t floodNext = 0;
    std::atomic<std::uint64_t> floodWritten{0};

    bool stop = false;
    Fd wake;
    std::thread thread;
    // Turns of the thread's loop: one more each time a poll has returned.
    std::uint64_t turns = 0;
};

Emulator::Emulator() : Emulator(Options{}) {}

Emulator::Emulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Emulator::~Emulator() = default;

std::string Emulator::CommandPortPath() const {
    std::lock_guard lock(impl_->mu);
    return impl_->ports ? impl_->ports->command.SlavePath() : std::string();
}

std::string Emulator::LogPortPath() const {
    std::lock_guard lock(impl_->mu);
    return impl_->ports ? impl_->ports->log.SlavePath() : std::string();
}

bool Emulator::Present() const {
    std::lock_guard lock(impl_->mu);
    return impl_->ports.has_value();
}

void Emulator::Vanish() {
    Hooks hooks;
    std::uint64_t turn = 0;
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->ports) {
            return;
        }
        // Closing here is safe although the thread may be polling these descriptors: it only
        // touches the ports under the lock, after checking that they still exist.
        impl_->CloseAll();
        hooks = impl_->hooks;
        turn = impl_->turns;
    }
    impl_->Wake();
    impl_->changed.notify_all();
    // A poll in progress holds the closed masters open, so the tool's side hangs up only once
    // that poll returns; wait for it, so that the ports are really gone when this returns.
    if (std::this_thread::get_id() != impl_->thread.get_id()) {
        std::unique_lock lock(impl_->mu);
        impl_->changed.wait_for(lock, std::chrono::seconds(2),
                                [&] { return impl_->turns != turn || impl_->stop; });
    }
    if (hooks.vanished) {
        hooks.vanished();
    }
}

void Emulator::Reappear() {
    if (Present()) {
        return;
    }
    Ports fresh{Pty::Open(), Pty::Open()};
    Hooks hooks;
    {
        std::lock_guard lock(impl_->mu);
        if (impl_->ports) {
            return;
        }
        impl_->EnterReturnedMode();
        impl_->ports.emplace(std::move(fresh));
        hooks = impl_->hooks;
    }
    impl_->Wake();
    if (hooks.reappeared) {
        hooks.reappeared();
    }
}

void Emulator::Restart(std::chrono::milliseconds away, std::optional<UnitMode> into) {
    Vanish();
    {
        std::lock_guard lock(impl_->mu);
        impl_->returnAt = Clock::now() + away;
        impl_->returnMode = into;
    }
    impl_->Wake();
}

void Emulator::SetHooks(Hooks hooks) {
    std::lock_guard lock(impl_->mu);
    impl_->hooks = std::move(hooks);
}

void Emulator::Register(std::string word, CommandHandler handler) {
    std::lock_guard lock(impl_->mu);
    impl_->commands.Add(std::move(word), std::move(handler));
}

void Emulator::Locked(const std::function<void(UnitModel&)>& f) {
    std::lock_guard lock(impl_->mu);
    f(impl_->unit);
}

UnitModel Emulator::Unit() const {
    std::lock_guard lock(impl_->mu);
    return impl_->unit;
}

void Emulator::AddFault(Fault fault) {
    std::lock_guard lock(impl_->mu);
    impl_->faults.push_back(std::move(fault));
}

void Emulator::ClearFaults() {
    std::lock_guard lock(impl_->mu);
    impl_->faults.clear();
}

std::string Emulator::ReceivedBytes() const {
    std::lock_guard lock(impl_->mu);
    return impl_->received;
}

std::vector<std::string> Emulator::ReceivedCommands() const {
    std::lock_guard lock(impl_->mu);
    return impl_->receivedLines;
}

std::vector<std::chrono::steady_clock::time_point> Emulator::ReceivedTimes() const {
    std::lock_guard lock(impl_->mu);
    return impl_->receivedTimes;
}

std::size_t Emulator::CountReceived(std::string_view prefix) const {
    std::lock_guard lock(impl_->mu);
    std::size_t n = 0;
    for (const std::string& line : impl_->receivedLines)
        n += std::string_view(line).substr(0, prefix.size()) == prefix ? 1 : 0;
    return n;
}

bool Emulator::WaitForCommands(std::size_t count, std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->changed.wait_for(lock, timeout,
                                   [&] { return impl_->receivedLines.size() >= count; });
}

void Emulator::ClearReceived() {
    std::lock_guard lock(impl_->mu);
    impl_->received.clear();
    impl_->receivedLines.clear();
    impl_->receivedTimes.clear();
}

void Emulator::InjectCommandBytes(std::string bytes) {
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->ports) {
            return;
        }
        impl_->commandOut.Write(std::move(bytes));
    }
    impl_->Wake();
}

bool Emulator::WaitUntilSent(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(impl_->mu);
    return impl_->changed.wait_for(lock, timeout, [&] { return impl_->Sent(); });
}

void Emulator::WriteLog(std::string_view line) {
    std::string bytes(line);
    bytes += "\r\n";
    WriteLogRaw(std::move(bytes));
}

void Emulator::WriteLogRaw(std::string bytes) {
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->ports) {
            return;
        }
        impl_->logOut.Write(std::move(bytes));
    }
    impl_->Wake();
}

void Emulator::StartFlood(FloodLine makeLine) {
    {
        std::lock_guard lock(impl_->mu);
        if (!impl_->ports) {
            return;
        }
        impl_->flooding = true;
        impl_->floodLine = makeLine ? std::move(makeLine) : FloodLine(DefaultFloodLine);
        impl_->floodNext = 0;
        impl_->floodWritten = 0;
    }
    impl_->Wake();
}

void Emulator::StopFlood() {
    std::lock_guard lock(impl_->mu);
    impl_->flooding = false;
}

std::uint64_t Emulator::FloodLinesWritten() const {
    return impl_->floodWritten.load();
}

}  // namespace kvxemu
