/*
 * Cleans, encodes and sends terminal command lines, tells which log mode a command sets, and keeps
 * the command history together with its Up/Down cursor. A typed line goes through
 * CleanTerminalCommand, and SendTerminalCommand turns it into wire text. AddToHistory and
 * HistoryCursor work on the same list, which the caller owns. Both use SameCommand as their test
 * for equal commands.
 */
#include "services/TerminalCommand.h"

#include <algorithm>
#include <array>

#include "storage/TextCodec.h"

namespace kvx {

namespace {

QStringView TrimControls(QStringView text) {
    // Code 32 is the space, so this strips spaces and every C0 control, but not other Unicode
    // spaces.
    while (!text.isEmpty() && text.front().unicode() <= 32)
        text = text.sliced(1);
    while (!text.isEmpty() && text.back().unicode() <= 32)
        text.chop(1);
    return text;
}

char16_t FoldAscii(QChar c) {
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? static_cast<char16_t>(u + (u'a' - u'A')) : u;
}

struct LogModeRow {
    std::array<const char*, 3> words;
    quint8 mode;
};

// Top to bottom: the names of the terminal modes contain those of the plain modes below them,
// so they are looked for first.
constexpr LogModeRow kLogModes[] = {
    {{"v=0", "v=none", nullptr}, 0},
    {{"v=1", "v=imu", "v=tracker_log_mode_imu"}, 1},
    {{"v=65", "v=modemterm", "v=tracker_log_mode_modem_term"}, 65},
    {{"v=66", "v=gnssterm", "v=tracker_log_mode_gnss_term"}, 66},
    {{"v=2", "v=modem", "v=tracker_log_mode_modem"}, 2},
    {{"v=3", "v=gnss", "v=tracker_log_mode_gnss"}, 3},
};

}  // namespace

QString CleanTerminalCommand(QStringView text) {
    QString command = TrimControls(text).toString();
    if (command.isEmpty())
        return command;
    // QChar::isSpace is exactly the set: 9 to 13, space, U+0085, U+00A0 and the Unicode space,
    // line and paragraph separators.
    for (QChar& c : command) {
        if (c.isSpace())
            c = u' ';
    }
    // The round trip through Windows-1251 keeps each character the code page holds and replaces
    // the rest.
    command = DecodeCp1251(EncodeCp1251(command));
    return TrimControls(command).toString();
}

QString TerminalWireText(QStringView command) {
    // Each byte becomes the character with the same code; for example, byte 0xC0 becomes U+00C0.
    return QString::fromLatin1(EncodeCp1251(command));
}

TRecvState SendTerminalCommand(CommandChannel& channel, const QString& command) {
    QStringList lines;
    return channel.SendCmd(TerminalWireText(command), kTermCmdTimeoutMs, lines);
}

std::optional<quint8> LogModeSetBy(QStringView command) {
    // startsWith is checked before blanks are removed, so "pset" must be followed by a space.
    QString c = command.toString().toLower();
    if (!c.startsWith(QLatin1String("pset ")))
        return std::nullopt;
    c.remove(u' ');
    if (!c.contains(QLatin1String("c=log")) && !c.contains(QLatin1String("c=tracker_log_mode")))
        return std::nullopt;
    // For example, "PSET c=log v=ModemTerm" becomes "psetc=logv=modemterm". The 65 row matches
    // "v=modemterm" before the 2 row could match "v=modem".
    for (const LogModeRow& row : kLogModes) {
        for (const char* word : row.words) {
            if (word != nullptr && c.contains(QLatin1String(word)))
                return row.mode;
        }
    }
    return quint8{0};
}

bool SameCommand(QStringView a, QStringView b) {
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (FoldAscii(a[i]) != FoldAscii(b[i]))
            return false;
    }
    return true;
}

HistoryChange AddToHistory(QStringList& history, const QString& command, int maxItems) {
    HistoryChange change;
    qsizetype found = -1;
    for (qsizetype i = 0; i < history.size(); ++i) {
        if (SameCommand(history[i], command)) {
            found = i;
            break;
        }
    }
    // When found is 0 the command is already first: nothing moves, and change stays false unless
    // the trimming below drops entries. For example, ["a","b","C"] with "c" gives ["C","a","b"].
    if (found != 0) {
        if (found > 0)
            history.move(found, 0);
        else
            history.prepend(command);
        change = {true, true};
    }
    while (history.size() > maxItems) {
        history.removeLast();
        change.modified = true;
    }
    return change;
}

std::optional<int> HistoryCursor::Older(const QStringList& history, QStringView shown) {
    if (position_ == kTypedLine)
        typed_ = shown.toString();
    // The list may have been refilled meanwhile; never go on from past its end.
    int next = std::min<int>(position_, static_cast<int>(history.size()) - 1) + 1;
    if (next < history.size() && SameCommand(history[next], shown))
        ++next;
    if (next >= history.size())
        return std::nullopt;
    position_ = next;
    return position_;
}

std::optional<int> HistoryCursor::Newer(const QStringList& history) {
    if (position_ == kTypedLine)
        return std::nullopt;
    // From entry 0 this gives -1, which is kTypedLine. A position past a shrunken list lands on
    // the list's last entry.
    position_ = std::min<int>(position_, static_cast<int>(history.size())) - 1;
    return position_;
}

}  // namespace kvx
