// The command terminal's rules: how a typed command line is cleaned and sent, which log mode an
// accepted command leaves, and how the command history keeps accepted commands.
#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

#include "link/CommandChannel.h"

namespace kvx {

// How long the unit may take to answer a terminal command.
inline constexpr int kTermCmdTimeoutMs = 8000;

// The command line as the terminal sends it: characters of code 0 to 32 removed from both ends,
// every white-space character inside turned into a plain space, every character that the
// Windows-1251 code page cannot hold turned into "?", and the ends trimmed again. Empty when
// nothing is left to send.
QString CleanTerminalCommand(QStringView text);

// A cleaned command as the text to hand to CommandChannel::SendCmd: one character per
// Windows-1251 byte, since the channel sends each character's low byte. A Cyrillic letter thus
// reaches the unit as its Windows-1251 byte, not as a control byte.
QString TerminalWireText(QStringView command);

// Sends a cleaned terminal command (kTermCmdTimeoutMs); the answer shows in the terminal view
// through the echo of the command port, so only the outcome is returned.
TRecvState SendTerminalCommand(CommandChannel& channel, const QString& command);

// The log mode that an accepted command sets ("pset c=log v=imu" gives 1); nullopt when the
// command does not set the log mode. A "pset" of the log mode with a value the tool does not
// know gives 0. Letter case and blanks do not matter; values are matched as parts of the
// command, the longer names first.
std::optional<quint8> LogModeSetBy(QStringView command);

// True when a and b are equal with the ASCII letters folded (and only those).
bool SameCommand(QStringView a, QStringView b);

// What adding an accepted command did to the history.
struct HistoryChange {
    bool modified = false;     // the list changed
    bool selectFirst = false;  // the command box should show the (new) first item
};

// Puts an accepted command at the top of the history (newest first, at most maxItems, no two
// the same command): an entry already first stays as it is; an entry further down moves to the
// top in its own letter case; a new command is inserted; the oldest entries beyond maxItems are
// dropped.
HistoryChange AddToHistory(QStringList& history, const QString& command, int maxItems);

// Where Up and Down have taken the command box in the history, as in a shell: Up recalls the
// newest command, Up again the one before; Down walks back toward the newest and then to the line
// the box held before the walk began. Typing in the box ends the walk. The history itself is the
// caller's list, newest first.
class HistoryCursor {
public:
    // The history entry the box shows, or kTypedLine while it shows a line of its own.
    static constexpr int kTypedLine = -1;
    int Position() const { return position_; }
    // The box's own line: what it held when the walk began, or what was typed since.
    const QString& TypedLine() const { return typed_; }

    // Up: the next older entry, passing over one that is the same command as the box shows
    // (right after a send the box still shows the newest entry). nullopt at the oldest entry.
    // A walk that begins here keeps what the box shows as its own line.
    std::optional<int> Older(const QStringList& history, QStringView shown);
    // Down: the next newer entry, or kTypedLine (the box's own line) after the newest. nullopt
    // when the box already shows its own line.
    std::optional<int> Newer(const QStringList& history);
    // The user picked an entry from the list.
    void MoveTo(int index) { position_ = index; }
    // The user typed in the box, which now holds line: the walk ends, the next Up starts again
    // from the newest entry and Down comes back to line.
    void Typed(const QString& line) {
        position_ = kTypedLine;
        typed_ = line;
    }
    // A command was sent: the next Up starts again from the newest entry.
    void Reset() {
        position_ = kTypedLine;
        typed_.clear();
    }

private:
    int position_ = kTypedLine;
    QString typed_;
};

}  // namespace kvx
