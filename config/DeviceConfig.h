// Reading the unit's whole configuration and writing back the parameters this tool sets: the
// two command sequences over the command channel. Each reports its progress through a callback
// (a position of the progress bar) and leaves the reason of a failure in `ioError`:
//   "#"              the unit did not answer the link check "nop"
//   "@"              "pload" (read) or "psave v" (write) failed
//   a parameter name the command on that parameter failed (the sequence stopped there)
// Parameters the unit answers "Unknown name" do not fail a sequence; they are appended to
// `skipped`. Exceptions of the channel pass through. Worker threads only, under the command lock.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <span>
#include <string_view>

#include "config/ConfigData.h"
#include "link/CommandChannel.h"

namespace kvx {

inline constexpr int kNopTimeoutMs = 1000;
inline constexpr int kLoadSaveTimeoutMs = 3000;
inline constexpr int kReadProgressMax = 138;
// The write moves the bar to 136, past this maximum: its last positions show it full.
inline constexpr int kWriteProgressMax = 134;
inline constexpr char kNoAnswerMark[] = "#";
inline constexpr char kLoadSaveFailedMark[] = "@";

using TProgressFn = std::function<void(int position)>;

// One slot of the read: the bar moves to its position, then its parameters are read (none, one
// or two of them).
struct TReadSlot {
    std::string_view first{};
    std::string_view second{};
};
std::span<const TReadSlot> ReadSlots();

// One parameter of the write, sent once the bar has reached `afterPosition`; "psave v" follows
// position 135, and the bar moves to 136 when the unit has saved.
struct TWriteItem {
    std::string_view name;
    int afterPosition;
};
std::span<const TWriteItem> WriteItems();

// How the last command of a sequence ended, as far as a failure's report needs it.
enum class TLastExchange {
    Answered,    // answered "* OK", not sent, or no command at all
    Refused,     // answered "* FAIL": the unit did not carry the command out
    AnswerLost,  // no answer in time: the unit may have carried the command out
    LinkLost,    // the command port closed under it: the unit was unplugged or restarted
};

// How a sequence ended: done, failed with the reason in its ioError, or broken off by an error
// of another kind, whose reason `broken` holds; how its last command ended; and how many
// parameters the unit confirmed setting ("pset" answered "* OK"), which tells whether a write
// that failed has changed anything on the unit.
struct TSequenceOutcome {
    bool ok = false;
    QString broken;
    TLastExchange last = TLastExchange::Answered;
    int paramsSet = 0;
};

// Runs `sequence` over `channel`, watching how each of its commands ends. An exception ends it
// as broken with its reason, as does a failure that left `ioError` empty, so that no sequence
// ends without a reason to report.
TSequenceOutcome RunConfigSequence(CommandChannel& channel,
                                   const std::function<bool(CommandChannel&)>& sequence,
                                   const QString& ioError);

// Empties ioError and skipped, checks the link, loads the saved configuration and reads every
// slot into `config` (through the fields' rules). True when every parameter was read or
// skipped; on false `config` holds what was read so far.
bool ReadDeviceConfig(CommandChannel& channel, TConfigData& config, QString& ioError,
                      QStringList& skipped, const TProgressFn& progress);

// Empties ioError and skipped, checks the link, sends the write list from `config` and makes
// the unit save it with "psave v". True when all of it was acknowledged; a failed write has
// sent the parameters before the failing one and no "psave v".
bool WriteDeviceConfig(CommandChannel& channel, const TConfigData& config, QString& ioError,
                       QStringList& skipped, const TProgressFn& progress);

}  // namespace kvx
