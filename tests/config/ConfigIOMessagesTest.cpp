// How a failed configuration read or write is told, by the reason it failed.
#include <gtest/gtest.h>

#include <string>

#include "config/ConfigIOMessages.h"

namespace {

using kvx::TConfigIO;

// With two arguments, "#" and "@" are not parameter names. "#" gives the same no-answer text for
// read and write, and "@" gives the failure of the whole set for its direction. Any other text is
// named as the failed parameter. The log line joins heading and name with ": ", while the box puts
// a CRLF between them.
TEST(ConfigIOMessages, FailureTextsByReason) {
    struct Case {
        TConfigIO io;
        const char* ioError;
        const char* log;
        const char* box;
    };
    const Case cases[] = {
        {TConfigIO::Read, "#", "Устройство не отвечает...", "Устройство не отвечает..."},
        {TConfigIO::Write, "#", "Устройство не отвечает...", "Устройство не отвечает..."},
        {TConfigIO::Read, "@", "Не удалось прочитать параметры...",
         "Не удалось прочитать параметры..."},
        {TConfigIO::Write, "@", "Не удалось записать параметры...",
         "Не удалось записать параметры..."},
        {TConfigIO::Read, "EGTS_VEHICLE_VIN", "Не удалось прочитать параметр: EGTS_VEHICLE_VIN",
         "Не удалось прочитать параметр:\r\nEGTS_VEHICLE_VIN"},
        {TConfigIO::Write, "ECALL_MSD_VERSION", "Не удалось записать параметр: ECALL_MSD_VERSION",
         "Не удалось записать параметр:\r\nECALL_MSD_VERSION"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ioError);
        const kvx::TConfigIOMessage m =
            kvx::ConfigIOFailureMessage(c.io, QString::fromUtf8(c.ioError));
        EXPECT_EQ(m.logLine, QString::fromUtf8(c.log));
        EXPECT_EQ(m.boxText, QString::fromUtf8(c.box));
    }
}

// A unit that went away under the sequence, or a save whose answer never came: the report says
// what the unit may hold now and what to do.
TEST(ConfigIOMessages, LostLinkAndLostSaveAnswer) {
    using kvx::TLastExchange;
    // ioError is the same code as above; last says how the exchange ended and picks the outcome
    // sentence.
    struct Case {
        TConfigIO io;
        const char* ioError;
        TLastExchange last;
        const char* log;
        const char* box;
    };
    // A parameter lost mid-read is named, and the text adds that the editor's values are
    // unchanged; with "#" there is no name and no colon. On write, a named parameter says the new
    // values are set but unsaved, "#" says nothing was sent, and "@" says the save may or may not
    // have happened, as does a lost answer to "@". The box puts a blank line before each outcome
    // sentence.
    const Case cases[] = {
        {TConfigIO::Read, "EGTS_UNIT_ID", TLastExchange::LinkLost,
         "Устройство отключено во время чтения параметров: EGTS_UNIT_ID. Значения в редакторе не "
         "изменены.",
         "Устройство отключено во время чтения параметров:\r\nEGTS_UNIT_ID\r\n\r\nЗначения в "
         "редакторе не изменены."},
        {TConfigIO::Read, "#", TLastExchange::LinkLost,
         "Устройство отключено во время чтения параметров. Значения в редакторе не изменены.",
         "Устройство отключено во время чтения параметров\r\n\r\nЗначения в редакторе не "
         "изменены."},
        {TConfigIO::Write, "EGTS_VEHICLE_VIN", TLastExchange::LinkLost,
         "Устройство отключено во время записи параметров: EGTS_VEHICLE_VIN. Новые значения не "
         "сохранены в устройстве: до перезапуска оно может работать с частью из них. Запишите "
         "параметры ещё раз.",
         "Устройство отключено во время записи параметров:\r\nEGTS_VEHICLE_VIN\r\n\r\nНовые "
         "значения не сохранены в устройстве: до перезапуска оно может работать с частью из них. "
         "Запишите параметры ещё раз."},
        {TConfigIO::Write, "#", TLastExchange::LinkLost,
         "Устройство отключено во время записи параметров. Ни один параметр не был отправлен.",
         "Устройство отключено во время записи параметров\r\n\r\nНи один параметр не был "
         "отправлен."},
        {TConfigIO::Write, "@", TLastExchange::LinkLost,
         "Устройство отключено во время записи параметров. Сохранение параметров могло быть "
         "выполнено, а могло и нет: считайте конфигурацию ещё раз, чтобы увидеть, что хранит "
         "устройство.",
         "Устройство отключено во время записи параметров\r\n\r\nСохранение параметров могло "
         "быть выполнено, а могло и нет: считайте конфигурацию ещё раз, чтобы увидеть, что хранит "
         "устройство."},
        {TConfigIO::Write, "@", TLastExchange::AnswerLost,
         "Ответ устройства на сохранение параметров не получен. Сохранение параметров могло быть "
         "выполнено, а могло и нет: считайте конфигурацию ещё раз, чтобы увидеть, что хранит "
         "устройство.",
         "Ответ устройства на сохранение параметров не получен\r\n\r\nСохранение параметров могло "
         "быть выполнено, а могло и нет: считайте конфигурацию ещё раз, чтобы увидеть, что хранит "
         "устройство."},
        // A lost answer to a read changes nothing the unit keeps: told as before.
        {TConfigIO::Read, "@", TLastExchange::AnswerLost, "Не удалось прочитать параметры...",
         "Не удалось прочитать параметры..."},
        {TConfigIO::Read, "UNIT_ROLLOVER_ANGLE", TLastExchange::AnswerLost,
         "Не удалось прочитать параметр: UNIT_ROLLOVER_ANGLE",
         "Не удалось прочитать параметр:\r\nUNIT_ROLLOVER_ANGLE"},
    };
    // The trace joins the code with the direction, since the same code appears for both read and
    // write.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ioError) + (c.io == TConfigIO::Read ? " read" : " write"));
        const kvx::TConfigIOMessage m =
            kvx::ConfigIOFailureMessage(c.io, QString::fromUtf8(c.ioError), c.last);
        EXPECT_EQ(m.logLine, QString::fromUtf8(c.log));
        EXPECT_EQ(m.boxText, QString::fromUtf8(c.box));
    }
}

// The unit answered "* FAIL": a write says what the unit runs with now, by how many parameters
// it had set before; a read, or a refused link check, is told as before.
TEST(ConfigIOMessages, ARefusal) {
    using kvx::TLastExchange;
    // Sentences shared by the cases. Each log and box text is built from them, so a case shows
    // only how the pieces join: ". " between sentences in the log, ".\r\n\r\n" in the box.
    const QString refused = QStringLiteral("Устройство не приняло его значение");
    const QString nothing = QStringLiteral(
        "Параметры в устройстве не изменены. Исправьте значение и запишите параметры ещё раз");
    const QString part = QStringLiteral(
        "Новые значения не сохранены в устройстве: до перезапуска оно работает с теми из них, что "
        "были записаны до этого параметра. Исправьте значение и запишите параметры ещё раз");
    const QString unsaved = QStringLiteral(
        "Устройство отказалось сохранить параметры: все новые значения установлены и действуют "
        "до его перезапуска, но не сохранены. Запишите параметры ещё раз");
    // paramsSet counts the parameters the unit had set before the refusal. 0 picks the "nothing
    // changed" sentence, and 13 the "runs with the earlier ones" sentence. "@" with 15 says all
    // were set but the save was refused. "#" and reads keep their plain texts.
    const struct {
        TConfigIO io;
        const char* ioError;
        int paramsSet;
        QString log;
        QString box;
    } cases[] = {
        {TConfigIO::Write, "EGTS_ECALL_TEST_NUMBER", 0,
         "Не удалось записать параметр: EGTS_ECALL_TEST_NUMBER. " + refused + ". " + nothing + ".",
         "Не удалось записать параметр:\r\nEGTS_ECALL_TEST_NUMBER\r\n\r\n" + refused + ".\r\n\r\n" +
             nothing + "."},
        // The first parameters were unknown to the unit: nothing was set before the refusal.
        {TConfigIO::Write, "EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", 0,
         "Не удалось записать параметр: EGTS_ECALL_MANUAL_DIAL_ATTEMPTS. " + refused + ". " +
             nothing + ".",
         "Не удалось записать параметр:\r\nEGTS_ECALL_MANUAL_DIAL_ATTEMPTS\r\n\r\n" + refused +
             ".\r\n\r\n" + nothing + "."},
        {TConfigIO::Write, "ECALL_MSD_VERSION", 13,
         "Не удалось записать параметр: ECALL_MSD_VERSION. " + refused + ". " + part + ".",
         "Не удалось записать параметр:\r\nECALL_MSD_VERSION\r\n\r\n" + refused + ".\r\n\r\n" +
             part + "."},
        {TConfigIO::Write, "@", 15, "Не удалось записать параметры. " + unsaved + ".",
         "Не удалось записать параметры\r\n\r\n" + unsaved + "."},
        {TConfigIO::Write, "#", 0, "Устройство не отвечает...", "Устройство не отвечает..."},
        {TConfigIO::Read, "EGTS_RADIO_MUTE_DELAY", 0,
         "Не удалось прочитать параметр: EGTS_RADIO_MUTE_DELAY",
         "Не удалось прочитать параметр:\r\nEGTS_RADIO_MUTE_DELAY"},
        {TConfigIO::Read, "#", 0, "Устройство не отвечает...", "Устройство не отвечает..."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.ioError) + (c.io == TConfigIO::Read ? " read" : " write"));
        // paramsSet goes in as the fourth argument, with Refused as the way the last exchange
        // ended.
        const kvx::TConfigIOMessage m = kvx::ConfigIOFailureMessage(
            c.io, QString::fromUtf8(c.ioError), TLastExchange::Refused, c.paramsSet);
        EXPECT_EQ(m.logLine, c.log);
        EXPECT_EQ(m.boxText, c.box);
    }
}

// A parameter's answer never came, the unit still there: the write says so and what the unit
// runs with, by how many parameters it had set before; a silent link check is told as before.
TEST(ConfigIOMessages, AnUnansweredParameter) {
    using kvx::TLastExchange;
    // Same shape as the refusal cases, but the reason is that the unit did not answer, and the
    // outcome sentences allow that the unit may already run with the unanswered value.
    const QString silent = QStringLiteral("Устройство не ответило");
    const QString nothing = QStringLiteral(
        "Сохранённые параметры устройства не изменены; до перезапуска оно, возможно, "
        "работает с новым значением этого параметра. Запишите параметры ещё раз");
    const QString part = QStringLiteral(
        "Новые значения не сохранены в устройстве: до перезапуска оно работает с теми из них, что "
        "были записаны до этого параметра, а возможно, и с ним. Запишите параметры ещё раз");
    const struct {
        const char* ioError;
        int paramsSet;
        QString log;
        QString box;
    } cases[] = {
        {"EGTS_ECALL_TEST_NUMBER", 0,
         "Не удалось записать параметр: EGTS_ECALL_TEST_NUMBER. " + silent + ". " + nothing + ".",
         "Не удалось записать параметр:\r\nEGTS_ECALL_TEST_NUMBER\r\n\r\n" + silent + ".\r\n\r\n" +
             nothing + "."},
        {"UNIT_ROLLOVER_ANGLE", 10,
         "Не удалось записать параметр: UNIT_ROLLOVER_ANGLE. " + silent + ". " + part + ".",
         "Не удалось записать параметр:\r\nUNIT_ROLLOVER_ANGLE\r\n\r\n" + silent + ".\r\n\r\n" +
             part + "."},
        {"#", 0, "Устройство не отвечает...", "Устройство не отвечает..."},
    };
    // Every case is a write. paramsSet 0 and 10 pick the two outcome sentences, and "#" keeps the
    // plain no-answer text.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ioError);
        const kvx::TConfigIOMessage m = kvx::ConfigIOFailureMessage(
            TConfigIO::Write, QString::fromUtf8(c.ioError), TLastExchange::AnswerLost, c.paramsSet);
        EXPECT_EQ(m.logLine, c.log);
        EXPECT_EQ(m.boxText, c.box);
    }
}

// The load message names the file after its heading, then gives the reason for the error kind. An
// OtherRoot detail goes in parentheses after the reason, and a closing sentence says the editor's
// values are unchanged.
TEST(ConfigIOMessages, AFileNotLoadedIsNamedWithWhy) {
    using Why = kvx::TConfigLoadError;
    const QString file = QStringLiteral("/home/fitter/site.kvxx");
    const kvx::TConfigIOMessage m =
        kvx::ConfigLoadFailureMessage(file, {Why::OtherRoot, QStringLiteral("Config")});
    EXPECT_EQ(m.logLine, QStringLiteral("Не удалось загрузить конфигурацию из файла: "
                                        "/home/fitter/site.kvxx. Корневой элемент файла не "
                                        "ParamList (Config). Значения в редакторе не изменены."));
    EXPECT_EQ(m.boxText, QStringLiteral("Не удалось загрузить конфигурацию из файла:\r\n"
                                        "/home/fitter/site.kvxx\r\n\r\nКорневой элемент файла не "
                                        "ParamList (Config).\r\n\r\nЗначения в редакторе не "
                                        "изменены."));
    const struct {
        Why::TKind kind;
        const char* reason;
    } reasons[] = {
        {Why::Unreadable, "Файл не удалось прочитать"},
        {Why::NotXml, "Файл не является документом XML"},
        {Why::NoParameters, "В элементе ParamList нет параметров"},
        {Why::NoKnownParameters, "В файле нет ни одного параметра, известного программе"},
    };
    // The other kinds are checked with an empty detail, and only for their reason sitting between
    // the file's sentence and the next one in the log line.
    for (const auto& r : reasons) {
        EXPECT_TRUE(kvx::ConfigLoadFailureMessage(file, {r.kind, {}})
                        .logLine.contains(QStringLiteral(": /home/fitter/site.kvxx. ") +
                                          QString::fromUtf8(r.reason) + QStringLiteral(". ")))
            << r.reason;
    }
}

// ConfigIOBrokenMessage puts the given reason after the plural heading for its direction, with ":
// " in the log line and a CRLF in the box.
TEST(ConfigIOMessages, AnErrorOfAnotherKindIsAFailureWithItsReason) {
    const kvx::TConfigIOMessage m =
        kvx::ConfigIOBrokenMessage(TConfigIO::Write, QStringLiteral("Write error"));
    EXPECT_EQ(m.logLine, QStringLiteral("Не удалось записать параметры: Write error"));
    EXPECT_EQ(m.boxText, QStringLiteral("Не удалось записать параметры:\r\nWrite error"));
}

// No names give no lines at all. Otherwise a heading comes first, and each name follows on its own
// line after "  - ", in the order given.
TEST(ConfigIOMessages, SkippedParametersAreListedUnderAHeading) {
    EXPECT_TRUE(kvx::SkippedParamLines({}).isEmpty());
    EXPECT_EQ(kvx::SkippedParamLines({"EGTS_UNIT_IMEI", "ACCL_CAL_Z"}),
              QStringList({"Не поддерживаемые устройством установки:", "  - EGTS_UNIT_IMEI",
                           "  - ACCL_CAL_Z"}));
}

}  // namespace
