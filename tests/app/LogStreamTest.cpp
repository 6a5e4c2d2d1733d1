/*
 * Checks the log helpers outside the window: the line assembler that turns raw port bytes into
 * display lines, log file naming and plain-text saving, and RTF export of a formatted document.
 * The assembler tests go through a helper that collects the lines each feed completes.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTextCursor>
#include <QTextDocument>

#include "app/LogFiles.h"
#include "app/LogLineAssembler.h"
#include "app/RtfWriter.h"
#include "support/TempDir.h"

namespace {

// Feeds one chunk and returns the lines it completed; an unfinished tail stays inside the
// assembler, so calls on the same object continue one stream.
QStringList Lines(kvx::TLogLineAssembler& a, const QByteArray& bytes, bool paused = false) {
    QStringList out;
    a.Feed(bytes, paused, [&](const QString& line) { out << line; });
    return out;
}

TEST(LogLineAssembler, LineRules) {
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
    };
    const Case cases[] = {
        {"CR LF and empty lines add nothing", "A\r\nB\n\n", {"A", "B"}},
        {"a line waits for its end", "partial", {}},
        {"control bytes vanish, TAB stays",
         QByteArray("a\x01\x08\x0b\x0c\x0e\x1f") + QByteArray(1, '\0') + "\tb\n",
         {"a\tb"}},
        {"bytes 128 to 255 are the first 256 code points",
         "\xC0\xFF\n",
         {QStringLiteral("\u00C0\u00FF")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh assembler for each case, so the unfinished "partial" line cannot leak into the
        // next case.
        kvx::TLogLineAssembler a;
        EXPECT_EQ(Lines(a, c.bytes), c.lines);
    }
}

TEST(LogLineAssembler, OverlongLineIsCutAndTheNextIsWhole) {
    kvx::TLogLineAssembler a;
    const QStringList lines = Lines(a, QByteArray(5000, 'x') + "\nnext\n");
    ASSERT_EQ(lines.size(), 2);
    // The kept part is 4092 characters plus three dots, 4095 in all; the other 908 of the 5000 are
    // dropped up to the newline, so "next" arrives whole.
    EXPECT_EQ(lines[0], QString(4092, u'x') + QStringLiteral("..."));
    EXPECT_EQ(lines[1], QStringLiteral("next"));
}

TEST(LogLineAssembler, PausedLinesAreLostNotHeldBack) {
    kvx::TLogLineAssembler a;
    EXPECT_TRUE(Lines(a, "while paused\n", true).isEmpty());
    EXPECT_EQ(Lines(a, "after\n"), QStringList{"after"});
    // A line begun before a reset is dropped with it.
    Lines(a, "half");
    a.Reset();
    // Without the reset this line would begin with "half".
    EXPECT_EQ(Lines(a, "new\n"), QStringList{"new"});
}

TEST(LogFiles, ProposedName) {
    const QDateTime when(QDate(2025, 3, 7), QTime(14, 5, 9));
    // Day, month and four-digit year, then hours, minutes and seconds, each zero-padded: day 7
    // gives "07" and minute 5 gives "05".
    EXPECT_EQ(kvx::LogFileName(when, QStringLiteral("txt")),
              QStringLiteral("Log_07032025_140509.txt"));
    EXPECT_EQ(kvx::LogFileName(when, QStringLiteral("rtf")),
              QStringLiteral("Log_07032025_140509.rtf"));
}

TEST(LogFiles, SavingIntoAMissingFolderFailsAndSaysWhy) {
    kvxtest::TempDir dir;
    const QString good = dir.file(QStringLiteral("log.txt"));
    // An empty result means success; otherwise it holds the error text.
    EXPECT_TRUE(kvx::SaveTextLines(good, {"a", "б"}).isEmpty());
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Each line ends in a newline and is written as UTF-8.
    EXPECT_EQ(f.readAll(), QByteArray("a\n\xD0\xB1\n"));
    EXPECT_FALSE(kvx::SaveTextLines(dir.path() + QStringLiteral("/no/such/folder/log.txt"), {"a"})
                     .isEmpty());
}

TEST(RtfWriter, ColoursBoldAndEscapes) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    QTextCharFormat red;
    red.setForeground(QColor(255, 0, 0));
    red.setFontWeight(QFont::Bold);
    cursor.insertText(QStringLiteral("Ошибка {1}\\"), red);
    cursor.insertBlock();
    QTextCharFormat plain;
    cursor.insertText(QStringLiteral("ok\tdone"), plain);

    const QByteArray rtf = kvx::DocumentToRtf(doc);
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // The table starts with an empty default entry, so red is colour 1 and plain text is colour 0.
    EXPECT_TRUE(rtf.contains("{\\colortbl ;\\red255\\green0\\blue0;}"));
    EXPECT_TRUE(rtf.contains("{\\cf1\\b \\u1054?\\u1096?"));  // О, ш
    EXPECT_TRUE(rtf.contains("\\{1\\}\\\\}"));
    EXPECT_TRUE(rtf.contains("\\par\n{\\cf0 ok\\tab done}"));
    // Every byte is 7-bit and the braces balance, so any reader can parse it.
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        const char c = rtf[i];
        EXPECT_GE(static_cast<unsigned char>(c), 0u);
        EXPECT_LT(static_cast<unsigned char>(c), 128u);
        if (c == '\\') {
            ++i;
            continue;
        }
        depth += c == '{' ? 1 : c == '}' ? -1 : 0;
        ASSERT_GE(depth, 0);
    }
    EXPECT_EQ(depth, 0);
}

}  // namespace
