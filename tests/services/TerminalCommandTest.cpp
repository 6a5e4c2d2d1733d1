// The terminal's rules: cleaning of the command line, its bytes on the wire, the log mode an
// accepted command leaves, and the command history.
#include <gtest/gtest.h>

#include <QStringList>
#include <chrono>
#include <optional>
#include <string>

#include "emulator/Emulator.h"
#include "services/TerminalCommand.h"
#include "support/PortChannel.h"
#include "ui/SettingsFiles.h"

using namespace std::chrono_literals;
using namespace Qt::StringLiterals;

namespace {

struct CleanCase {
    const char* name;
    QString typed;
    QString sent;
};

TEST(TerminalCommandTest, CommandLineIsCleanedBeforeSending) {
    const CleanCase cases[] = {
        {"plain", u"state"_s, u"state"_s},
        {"ends trimmed of blanks and controls", u"\x01\t state \r\n\x1F"_s, u"state"_s},
        {"tab inside", u"pget\tc=log"_s, u"pget c=log"_s},
        {"no-break space inside", u"pget\u00A0c=log"_s, u"pget c=log"_s},
        {"line breaks and separators", u"a\nb\rc\u2028d\u2029e\u0085f\u3000g"_s,
         u"a b c d e f g"_s},
        {"control inside stays",
         u"a\x01"
         "b"_s,
         u"a\x01"
         "b"_s},
        {"Cyrillic kept", u"pset c=APN v='Интернет'"_s, u"pset c=APN v='Интернет'"_s},
        {"outside the code page", u"say 日本 ok"_s, u"say ?? ok"_s},
        {"outside the BMP", u"x \U0001F600"_s, u"x ?"_s},
        {"blanks only", u" \t \u00A0 "_s, QString()},
        {"empty", QString(), QString()},
        {"no-break spaces only, trimmed after conversion", u"\u00A0\u2003"_s, QString()},
    };
    for (const CleanCase& c : cases)
        EXPECT_EQ(kvx::CleanTerminalCommand(c.typed), c.sent) << c.name;
}

TEST(TerminalCommandTest, LogModeFollowsTheAcceptedCommand) {
    const struct {
        const char* command;
        std::optional<quint8> mode;
    } cases[] = {
        {"PSET C=LOG V=IMU", 1},
        {"pset c = log v = modemterm", 65},
        {"pset c=tracker_log_mode v=tracker_log_mode_gnss_term", 66},
        {"pset c=tracker_log_mode v=tracker_log_mode_modem_term", 65},
        {"pset c=log v=modem", 2},
        {"pset c=log v=gnss", 3},
        {"pset c=log v=none", 0},
        {"pset c=log v=0", 0},
        {"pset c=log v=10", 1},  // values are matched as parts: "v=1"
        {"pset c=log v=65", 65},
        {"pset c=log v=7", 0},
        {"pget c=log", std::nullopt},
        {"pset c=apn v=1", std::nullopt},
        {"psetc=log v=1", std::nullopt},
        {"set c=log v=1", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kvx::LogModeSetBy(QString::fromUtf8(c.command)), c.mode) << c.command;
}

TEST(TerminalCommandTest, HistoryKeepsAcceptedCommandsNewestFirstWithoutRepeats) {
    QStringList history{"state", "pget c=IMEI", "version"};

    // Already first, in any letter case: nothing changes.
    kvx::HistoryChange change = kvx::AddToHistory(history, "STATE", kvx::kTermHistoryMax);
    EXPECT_FALSE(change.modified);
    EXPECT_EQ(history, (QStringList{"state", "pget c=IMEI", "version"}));

    // Further down: moves up in its own letter case.
    change = kvx::AddToHistory(history, "PGET C=imei", kvx::kTermHistoryMax);
    EXPECT_TRUE(change.modified);
    EXPECT_TRUE(change.selectFirst);
    EXPECT_EQ(history, (QStringList{"pget c=IMEI", "state", "version"}));

    // New: inserted at the top.
    change = kvx::AddToHistory(history, "sn", kvx::kTermHistoryMax);
    EXPECT_TRUE(change.modified);
    EXPECT_EQ(history, (QStringList{"sn", "pget c=IMEI", "state", "version"}));

    // Only ASCII letters fold: Cyrillic letters in another case are another command.
    change = kvx::AddToHistory(history, u"Тест"_s, kvx::kTermHistoryMax);
    change = kvx::AddToHistory(history, u"тест"_s, kvx::kTermHistoryMax);
    EXPECT_EQ(history.mid(0, 2), (QStringList{u"тест"_s, u"Тест"_s}));
}

TEST(TerminalCommandTest, FullHistoryDropsItsOldestEntry) {
    QStringList history;
    for (int i = 50; i >= 1; --i)
        history.append(QStringLiteral("cmd %1").arg(i));
    ASSERT_EQ(history.size(), 50);
    kvx::AddToHistory(history, "cmd 51", kvx::kTermHistoryMax);
    EXPECT_EQ(history.size(), 50);
    EXPECT_EQ(history.front(), "cmd 51");
    EXPECT_EQ(history.back(), "cmd 2");
    // A repeat of an entry keeps the list at its size.
    kvx::AddToHistory(history, "CMD 2", kvx::kTermHistoryMax);
    EXPECT_EQ(history.size(), 50);
    EXPECT_EQ(history.front(), "cmd 2");
    EXPECT_EQ(history.back(), "cmd 3");
}

TEST(TerminalCommandTest, HistoryCursorWalksAsInAShell) {
    const QStringList history{"version", "state", "sn"};
    // The command box as the window keeps it: what it shows after each key.
    struct Step {
        const char* key;    // "up", "down", "type X" (the box then holds X), "pick N" from the list
        const char* shows;  // what the box shows after the key
    };
    const Step steps[] = {
        {"down", ""},                   // on its own line already: nothing to go back to
        {"up", "version"},              // the newest
        {"up", "state"},                //
        {"up", "sn"},                   // the oldest
        {"up", "sn"},                   // stays on the oldest
        {"down", "state"},              //
        {"down", "version"},            //
        {"down", ""},                   // back to the line the walk began from
        {"up", "version"},              //
        {"up", "state"},                //
        {"up", "sn"},                   //
        {"type sta", "sta"},            // typing ends the walk ...
        {"up", "version"},              // ... so Up starts again from the newest
        {"down", "sta"},                // and Down past the newest gives back what was typed
        {"down", "sta"},                //
        {"up", "version"},              //
        {"type versionx", "versionx"},  // typing over a recalled entry ends the walk too
        {"up", "version"},              //
        {"down", "versionx"},           //
        {"type VERSION", "VERSION"},    // the box shows the newest already: on to the one before
        {"up", "state"},                //
        {"down", "version"},            //
        {"down", "VERSION"},            //
        {"pick 2", "sn"},               // picked from the list: the walk goes on from there
        {"down", "state"},              //
        {"down", "version"},            //
        {"down", "VERSION"},            // and still ends on the line typed before
    };
    kvx::HistoryCursor cursor;
    QString shown;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.key) + " on \"" + shown.toStdString() + "\"");
        const QString key = QString::fromLatin1(s.key);
        std::optional<int> to;
        if (key == "up") {
            to = cursor.Older(history, shown);
        } else if (key == "down") {
            to = cursor.Newer(history);
        } else if (key.startsWith("type ")) {
            shown = key.sliced(5);
            cursor.Typed(shown);
        } else {
            cursor.MoveTo(key.sliced(5).toInt());
            to = cursor.Position();
        }
        if (to)
            shown = *to == kvx::HistoryCursor::kTypedLine ? cursor.TypedLine() : history[*to];
        EXPECT_EQ(shown.toStdString(), s.shows);
    }

    // A send starts the walk again from the newest entry, with the box's line as its own.
    cursor.Reset();
    EXPECT_EQ(cursor.Older(history, u"pget c=log"_s), 0);
    EXPECT_EQ(cursor.Newer(history), kvx::HistoryCursor::kTypedLine);
    EXPECT_EQ(cursor.TypedLine(), u"pget c=log"_s);

    // A list emptied or shortened meanwhile is never walked past its end.
    cursor.MoveTo(2);
    EXPECT_EQ(cursor.Older(QStringList{"a"}, u"x"_s), std::nullopt);
    EXPECT_EQ(cursor.Newer(QStringList{"a"}), 0);
    EXPECT_EQ(cursor.Older(QStringList{}, u""_s), std::nullopt);
    EXPECT_EQ(cursor.Older(QStringList{"a"}, u"a"_s), std::nullopt);
}

TEST(TerminalCommandTest, CyrillicReachesTheUnitAsWindows1251Bytes) {
    kvxemu::Emulator emu;
    emu.AddFault(kvxemu::Fault::Respond(kvxemu::Reply::Ok()).ForWord("pset"));
    kvxtest::PortChannel channel(emu.CommandPortPath());
    const QString command = kvx::CleanTerminalCommand(u"pset c=APN v='Ая ё'"_s);
    EXPECT_EQ(kvx::SendTerminalCommand(channel, command), kvx::RECV_OK);
    ASSERT_TRUE(emu.WaitForCommands(1, 2s));
    EXPECT_EQ(emu.ReceivedCommands()[0], "pset c=APN v='\xC0\xFF \xB8'");
    // The answer is taken: its echo is the command as the unit received it.
    EXPECT_TRUE(channel.ReceivedLines().contains(u"* OK"_s));
}

TEST(TerminalCommandTest, OverlongAndUnansweredCommandsEndWithoutAnAnswer) {
    kvxemu::Emulator emu;
    kvxtest::PortChannel channel(emu.CommandPortPath());
    const QString longLine = QStringLiteral("x").repeated(64 * 1024);
    EXPECT_NE(kvx::SendTerminalCommand(channel, longLine), kvx::RECV_OK);

    emu.AddFault(kvxemu::Fault::NoAnswer().ForWord("state"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(kvx::SendTerminalCommand(channel, "state"), kvx::RECV_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 7900ms);

    // The channel still works afterwards.
    EXPECT_EQ(kvx::SendTerminalCommand(channel, "state"), kvx::RECV_OK);
}

}  // namespace
