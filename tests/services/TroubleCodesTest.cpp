// Trouble-code records, their texts and the lines the pane shows for them.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <array>
#include <random>
#include <set>
#include <utility>

#include "services/ServiceLogLines.h"
#include "services/TroubleCodes.h"

namespace kvx {
namespace {

// Checks the name table both ways. Each listed code gives exactly its name, both bare and with an
// argument. Every other code below 100 falls back to eight upper-case hex digits.
TEST(DTCToStr, NamesEveryCodeOfTheTable) {
    const std::pair<quint32, const char*> names[] = {
        {0, "ERR_SUCCESS"},
        {1, "ERR_IRQ_UNHANDLED"},
        {2, "ERR_IRQ_HARDFAULT"},
        {3, "ERR_IRQ_MEMMANAGE"},
        {4, "ERR_IRQ_BUSFAULT"},
        {5, "ERR_IRQ_USAGEFAULT"},
        {16, "ERR_SET_FLASH_LATENCY"},
        {17, "ERR_ENABLE_BKUPACCESS"},
        {18, "ERR_TIMEOUT_HSI_READY"},
        {19, "ERR_TIMEOUT_HSI48_READY"},
        {20, "ERR_TIMEOUT_HSE_READY"},
        {21, "ERR_TIMEOUT_LSE_READY"},
        {22, "ERR_TIMEOUT_LSI_READY"},
        {23, "ERR_TIMEOUT_PLL_READY"},
        {24, "ERR_TIMEOUT_CLOCKSWITCH"},
        {25, "ERR_ACTIVE_VOSF"},
        {26, "ERR_TIMEOUT_RTC_INIT"},
        {27, "ERR_TIMEOUT_WUT_READY"},
        {28, "ERR_TIMEOUT_IWDG_READY"},
        {29, "ERR_TIMEOUT_RTC_SYNC"},
        {32, "ERR_SYSTEM_STARTUP"},
        {33, "ERR_KERNEL_INITIALIZE"},
        {34, "ERR_KERNEL_START"},
        {35, "ERR_THREAD_NEW_MAIN"},
        {36, "ERR_TIMER_INIT"},
        {37, "ERR_DATAFLASH_TASK_INIT"},
        {38, "ERR_IMU_TASK_INIT"},
        {39, "ERR_BIP_TASK_INIT"},
        {40, "ERR_GNSS_TASK_INIT"},
        {41, "ERR_MODEM_TASK_INIT"},
        {42, "ERR_TRACKER_TASK_INIT"},
        {43, "ERR_SHELL_TASK_INIT"},
        {48, "ERR_RTX_STACK_OVERFLOW"},
        {49, "ERR_RTX_ISR_QUEUE_OVERFLOW"},
        {50, "ERR_RTX_TMR_QUEUE_OVERFLOW"},
        {51, "ERR_RTX_CLIB_SPACE"},
        {52, "ERR_RTX_CLIB_MUTEX"},
        {53, "ERR_RTX_SVC"},
        {54, "ERR_RTX_UNEXPECTED"},
        {64, "ERR_ADC_INIT"},
        {65, "ERR_ADC_REG_INIT"},
        {66, "ERR_ADC_COMMON_INIT"},
        {67, "ERR_ADC_CALIBRATION"},
        {68, "ERR_ADC_START"},
        {69, "ERR_ADC_INTREG_ENABLE"},
        {80, "ERR_MODEM_FAILURE"},
        {81, "ERR_MODEM_POWER_OFF_FAILURE"},
    };
    // Code 6 is seeded so that the fallback loop skips it. It has a name, but it prints its
    // argument even when that argument is zero, so ArgumentForms covers it instead.
    std::set<quint32> named = {6};
    for (const auto& [code, name] : names) {
        SCOPED_TRACE(code);
        named.insert(code);
        // Given only the code, the other record members keep their defaults, and the expected text
        // is the bare name.
        EXPECT_EQ(DTCToStr({.code = code}), QLatin1String(name));
        // A named code shows a non-zero argument after its name.
        EXPECT_EQ(DTCToStr({.code = code, .arg = 0xDEADBEEF}),
                  QLatin1String(name) + QStringLiteral(" (DEADBEEF)"));
    }
    // Every other code up to the first gap after the table, and the far end, has no name.
    for (quint32 code = 0; code < 100; ++code) {
        if (named.contains(code))
            continue;
        SCOPED_TRACE(code);
        // The fallback trace for code 90: arg(90, 8, 16, '0') gives "0000005a", and toUpper makes
        // it "0000005A".
        EXPECT_EQ(DTCToStr({.code = code}),
                  QStringLiteral("%1").arg(code, 8, 16, QLatin1Char('0')).toUpper());
    }
}

TEST(DTCToStr, ArgumentForms) {
    // For code 6, bits 31 down to 25 map in order to LPWR, WWDG, IWDG, SFT, BOR, PIN and OBL,
    // joined with "; ". For example, 0x0C000000 sets bits 27 and 26 and gives "[ BOR; PIN ]". Bits
    // 24 to 0, like the 0x10 in 0x0C000010, add no cause.
    const struct {
        quint32 code, arg;
        const char* text;
    } cases[] = {
        {80, 0, "ERR_MODEM_FAILURE"},
        {80, 18, "ERR_MODEM_FAILURE (00000012)"},
        {7, 0, "00000007"},
        {200, 5, "000000C8 (00000005)"},
        {0xFFFFFFFF, 0xFFFFFFFF, "FFFFFFFF (FFFFFFFF)"},
        // A reset always shows its argument, and the causes flagged in bits 31 to 25.
        {6, 0, "ERR_IRQ_RESET (00000000)"},
        {6, 1, "ERR_IRQ_RESET (00000001)"},
        {6, 0x01FFFFFF, "ERR_IRQ_RESET (01FFFFFF)"},
        {6, 0x80000000, "ERR_IRQ_RESET (80000000) [ LPWR ]"},
        {6, 0x40000000, "ERR_IRQ_RESET (40000000) [ WWDG ]"},
        {6, 0x20000000, "ERR_IRQ_RESET (20000000) [ IWDG ]"},
        {6, 0x10000000, "ERR_IRQ_RESET (10000000) [ SFT ]"},
        {6, 0x08000000, "ERR_IRQ_RESET (08000000) [ BOR ]"},
        {6, 0x04000000, "ERR_IRQ_RESET (04000000) [ PIN ]"},
        {6, 0x02000000, "ERR_IRQ_RESET (02000000) [ OBL ]"},
        {6, 0x0C000000, "ERR_IRQ_RESET (0C000000) [ BOR; PIN ]"},
        {6, 0x0C000010, "ERR_IRQ_RESET (0C000010) [ BOR; PIN ]"},
        {6, 0xFE000000, "ERR_IRQ_RESET (FE000000) [ LPWR; WWDG; IWDG; SFT; BOR; PIN; OBL ]"},
    };
    for (const auto& c : cases) {
        // The expected text labels the case in a failure message, so a failing row can be found
        // without an index.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(DTCToStr({.code = c.code, .arg = c.arg}), QLatin1String(c.text));
    }
}

// A record is 16 bytes holding four little-endian 32-bit words in the order code, arg, data, time.
// For example, bytes 04 03 02 01 become arg 0x01020304.
TEST(DTCRecord, WordsAreLittleEndianInStorageOrder) {
    const std::array<quint8, 16> bytes = {0x50, 0x00, 0x00, 0x00, 0x04, 0x03, 0x02, 0x01,
                                          0x17, 0x05, 0x24, 0x00, 0x09, 0x45, 0x13, 0x00};
    EXPECT_EQ(DTCRecordFromBytes(bytes), (TDTCRecord{80, 0x01020304, 0x00240517, 0x00134509}));

    // A record of sixteen 0xFF bytes, as flash reads once erased, marks the end of the stored
    // list.
    std::array<quint8, 16> erased{};
    erased.fill(0xFF);
    EXPECT_TRUE(IsEmptyDTCRecord(DTCRecordFromBytes(erased)));
    // Only all sixteen bytes erased end the list.
    for (std::size_t i = 0; i < erased.size(); ++i) {
        auto almost = erased;
        // Each copy clears a single bit in one byte, so even one programmed bit anywhere makes the
        // record count as stored.
        almost[i] = 0xFE;
        EXPECT_FALSE(IsEmptyDTCRecord(DTCRecordFromBytes(almost))) << i;
    }
}

// The date and the time are judged apart. A bad date prints 0000-00-00 beside a valid time, and a
// bad time prints 00:00:00 beside a valid date. The words are BCD, 0x00YYMMDD counted from 2000
// and 0x00HHMMSS. Bits outside the read fields are dropped first: the top byte, month bits 7-5,
// day bits 7-6, hour bits 7-6, and bit 7 of minute and second. Any day from 1 to 31 passes in any
// month.
TEST(DTCRecordText, DateAndTimeAreShownOnlyWhenValidEachOnItsOwn) {
    const quint32 date = 0x00240517;  // 2024-05-17
    const quint32 time = 0x00134502;  // 13:45:02
    const struct {
        const char* name;
        quint32 data, time;
        const char* when;
    } cases[] = {
        {"valid", date, time, "2024-05-17 13:45:02"},
        {"ignored bits set", date | 0xFF00E0C0, time | 0xFFC08080, "2024-05-17 13:45:02"},
        {"earliest", 0x00000101, 0x00000001, "2000-01-01 00:00:01"},
        {"latest", 0x00991231, 0x00235959, "2099-12-31 23:59:59"},
        {"day not compared with the month", 0x00240231, time, "2024-02-31 13:45:02"},
        {"date 0", 0, time, "0000-00-00 13:45:02"},
        {"time 0", date, 0, "2024-05-17 00:00:00"},
        {"month 13", 0x00241317, time, "0000-00-00 13:45:02"},
        {"month 0", 0x00240017, time, "0000-00-00 13:45:02"},
        {"month units not BCD", 0x00240A17, time, "0000-00-00 13:45:02"},
        {"day 0", 0x00240500, time, "0000-00-00 13:45:02"},
        {"day 32", 0x00240532, time, "0000-00-00 13:45:02"},
        {"day units not BCD", 0x0024051A, time, "0000-00-00 13:45:02"},
        {"year tens not BCD", 0x00A40517, time, "0000-00-00 13:45:02"},
        {"year units not BCD", 0x002B0517, time, "0000-00-00 13:45:02"},
        {"hour 24", date, 0x00240000, "2024-05-17 00:00:00"},
        {"hour units not BCD", date, 0x001A0000, "2024-05-17 00:00:00"},
        {"minute 60", date, 0x00136000, "2024-05-17 00:00:00"},
        {"minute units not BCD", date, 0x00134F00, "2024-05-17 00:00:00"},
        {"second 60", date, 0x00134560, "2024-05-17 00:00:00"},
        {"second units not BCD", date, 0x0013450C, "2024-05-17 00:00:00"},
        {"both erased", 0xFFFFFFFF, 0xFFFFFFFF, "0000-00-00 00:00:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case uses code 80, so only the date and time before the arrow vary.
        EXPECT_EQ(DTCRecordText({.code = 80, .data = c.data, .time = c.time}),
                  QLatin1String(c.when) + QStringLiteral(" -> ERR_MODEM_FAILURE"));
    }
}

// This is a randomized check. Whatever the three words are, the text must open with a well-formed
// date and time, with fields either an all-zero date or within calendar and clock ranges.
TEST(DTCRecordText, AnyWordsGiveADateAndTimeOfDigitsOrZeros) {
    const QRegularExpression form(
        QStringLiteral("^(\\d{4})-(\\d\\d)-(\\d\\d) (\\d\\d):(\\d\\d):(\\d\\d) -> \\S"));
    // For a given seed, std::mt19937 produces a sequence fixed by the standard, so a failing draw
    // repeats on every run.
    std::mt19937 random(17);
    for (int i = 0; i < 100000; ++i) {
        // Half of the words keep only the bits that are read, so that valid ones come up often.
        const bool masked = (i & 1) != 0;
        const auto word = [&] { return static_cast<quint32>(random()); };
        // These masks keep the same bits that the "ignored bits set" case shows as read.
        const quint32 data = word() & (masked ? 0x00F31F3Fu : 0xFFFFFFFFu);
        const quint32 time = word() & (masked ? 0x003F7F7Fu : 0xFFFFFFFFu);
        // word() % 100 mixes named and unnamed codes. The pattern needs only one non-space
        // character after the arrow, so any code text passes.
        const QString text = DTCRecordText({.code = word() % 100, .data = data, .time = time});
        const QRegularExpressionMatch m = form.match(text);
        // ASSERT rather than EXPECT stops the loop at the first bad text, instead of reporting
        // thousands of failures.
        ASSERT_TRUE(m.hasMatch()) << text.toStdString();
        const int year = m.captured(1).toInt(), month = m.captured(2).toInt();
        const int day = m.captured(3).toInt();
        // The date is judged as a whole: either all three fields are zero, or year 2000-2099,
        // month 1-12 and day 1-31 all hold together.
        ASSERT_TRUE(
            (year == 0 && month == 0 && day == 0) ||
            (year >= 2000 && year <= 2099 && month >= 1 && month <= 12 && day >= 1 && day <= 31))
            << text.toStdString();
        // The time needs only upper bounds, because the pattern already allows nothing but two
        // digits per field.
        ASSERT_LE(m.captured(4).toInt(), 23) << text.toStdString();
        ASSERT_LE(m.captured(5).toInt(), 59) << text.toStdString();
        ASSERT_LE(m.captured(6).toInt(), 59) << text.toStdString();
    }
}

// Checks the pane line builders. A record line is indented, dashed and numbered with three digits
// from the given index, then shows the record text in red. Headings and empty or success messages
// are Accent, and failures are Red.
TEST(ServiceLogLines, FormatsAndColours) {
    const TDTCRecord record{80, 0, 0x00240517, 0x00134502};
    EXPECT_EQ(DTCRecordLine(1, record),
              (TPaneLine{QStringLiteral("  - 001: 2024-05-17 13:45:02 -> ERR_MODEM_FAILURE"),
                         TPaneLine::Red}));
    // Index 256 still fits in three digits, so only the prefix is compared.
    EXPECT_EQ(DTCRecordLine(256, record).text.left(9), QStringLiteral("  - 256: "));
    EXPECT_EQ(DTCHeadingLine(),
              (TPaneLine{QStringLiteral("Диагностические коды ошибок:"), TPaneLine::Accent}));
    // The number passed to the read-failure line is shown in parentheses after the message.
    EXPECT_EQ(DTCReadFailedLine(3),
              (TPaneLine{QStringLiteral("Не удалось считать код ошибки! (3)"), TPaneLine::Red}));
    EXPECT_EQ(DTCEmptyLine(),
              (TPaneLine{QStringLiteral("Записи об ошибках отсутствуют..."), TPaneLine::Accent}));
    EXPECT_EQ(ClearDTCLines(TClearOutcome::Cleared),
              (std::vector<TPaneLine>{
                  {QStringLiteral("Очистка кодов ошибок выполнена!"), TPaneLine::Accent}}));
    EXPECT_EQ(ClearDTCLines(TClearOutcome::Refused),
              (std::vector<TPaneLine>{
                  {QStringLiteral("Не удалось очистить коды ошибок!"), TPaneLine::Red}}));
    // An empty status list gives a single accent line with no heading. A non-empty list gives an
    // accent heading followed by one indented red line per entry, in order.
    EXPECT_EQ(StatusLines({}),
              (std::vector<TPaneLine>{{QStringLiteral("Нет ошибок..."), TPaneLine::Accent}}));
    EXPECT_EQ(StatusLines({QStringLiteral("GNSS antenna open"), QStringLiteral("SIM1: no card")}),
              (std::vector<TPaneLine>{{QStringLiteral("Статус:"), TPaneLine::Accent},
                                      {QStringLiteral("  - GNSS antenna open"), TPaneLine::Red},
                                      {QStringLiteral("  - SIM1: no card"), TPaneLine::Red}}));
}

}  // namespace
}  // namespace kvx
