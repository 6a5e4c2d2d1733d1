/*
 * Decodes stored trouble-code records and renders them as text. DTCRecordFromBytes builds the four
 * words from the flash bytes, and IsEmptyDTCRecord spots the erased record that ends a list.
 * DTCRecordText puts the BCD date and time in front of DTCToStr's code text. The date and the time
 * are each checked before their digits are written into a zero template.
 */
#include "services/TroubleCodes.h"

#include <algorithm>
#include <utility>

namespace kvx {
namespace {

// Codes with a name; every other code has none.
constexpr std::pair<quint32, const char*> kNames[] = {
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

// Code 6 has no entry in kNames; DTCToStr names it itself and decodes the cause bits in its
// argument.
constexpr quint32 kResetCode = 6;

// The reset causes in the argument of a reset, from bit 31 down, as they are written.
constexpr std::pair<int, const char*> kResetCauses[] = {
    {31, " LPWR;"}, {30, " WWDG;"}, {29, " IWDG;"}, {28, " SFT;"},
    {27, " BOR;"},  {26, " PIN;"},  {25, " OBL;"},
};

// Gives eight upper-case hexadecimal digits, zero-padded; for example, 26 gives "0000001A".
QString Hex8(quint32 value) {
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Shift binds tighter than &, so this is (word >> lowBit) & mask: one BCD digit, or a narrower
// field when mask is smaller.
quint32 Digit(quint32 word, int lowBit, quint32 mask = 0xF) {
    return word >> lowBit & mask;
}

// Meant only for digits 0 to 9, which the callers check before calling Put.
QChar DigitChar(quint32 digit) {
    return QLatin1Char(static_cast<char>('0' + digit));
}

// Writes the digits into `text` from character `at` (counted from 0) on.
void Put(QString& text, int at, std::initializer_list<quint32> digits) {
    for (const quint32 digit : digits)
        text[at++] = DigitChar(digit);
}

}  // namespace

TDTCRecord DTCRecordFromBytes(std::span<const quint8, kTroubleCodeRecordSize> bytes) {
    const auto word = [&](int index) {
        const auto at = static_cast<std::size_t>(4 * index);
        // The bytes are little-endian, so 06 00 00 00 gives 6.
        return quint32{bytes[at]} | quint32{bytes[at + 1]} << 8 | quint32{bytes[at + 2]} << 16 |
               quint32{bytes[at + 3]} << 24;
    };
    return {word(0), word(1), word(2), word(3)};
}

bool IsEmptyDTCRecord(const TDTCRecord& record) {
    return record == TDTCRecord{0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
}

QString DTCToStr(const TDTCRecord& Record) {
    const auto* named = std::find_if(std::begin(kNames), std::end(kNames),
                                     [&](const auto& entry) { return entry.first == Record.code; });
    if (Record.code == kResetCode) {
        QString text = QStringLiteral("ERR_IRQ_RESET (%1)").arg(Hex8(Record.arg));
        // 0xFE000000 covers exactly bits 25 to 31, the bits listed in kResetCauses, so whenever
        // this holds at least one cause is appended.
        if ((Record.arg & 0xFE000000) != 0) {
            text += QStringLiteral(" [");
            for (const auto& [bit, cause] : kResetCauses) {
                if ((Record.arg >> bit & 1) != 0)
                    text += QLatin1String(cause);
            }
            // The last cause's trailing ";" becomes a space. For example, arg 0x14000000 (bits 28
            // and 26) gives "ERR_IRQ_RESET (14000000) [ SFT; PIN ]".
            text[text.size() - 1] = QLatin1Char(' ');
            text += QLatin1Char(']');
        }
        return text;
    }
    // A code without a name shows as Hex8 of the code.
    QString text = named != std::end(kNames) ? QLatin1String(named->second) : Hex8(Record.code);
    if (Record.arg != 0)
        text += QStringLiteral(" (%1)").arg(Hex8(Record.arg));
    return text;
}

QString DTCRecordText(const TDTCRecord& record) {
    // The digits go at fixed positions: year at 0-3, month at 5-6, day at 8-9, hour at 11-12,
    // minute at 14-15 and second at 17-18. The positions stay zeros when their word is rejected.
    QString text = QStringLiteral("0000-00-00 00:00:00 -> ");

    const quint32 d = record.data;
    // The year tens are in bits 20-23 and its units in 16-19, the month tens in bit 12 and its
    // units in 8-11, the day tens in bits 4-5 and its units in 0-3. A zero word, a non-decimal
    // units digit, or a month or day out of range keeps the zeros.
    const quint32 yearTens = Digit(d, 20), yearUnits = Digit(d, 16);
    const quint32 monthTens = Digit(d, 12, 1), monthUnits = Digit(d, 8);
    const quint32 dayTens = Digit(d, 4, 3), dayUnits = Digit(d, 0);
    const quint32 month = 10 * monthTens + monthUnits, day = 10 * dayTens + dayUnits;
    if (d != 0 && yearTens <= 9 && yearUnits <= 9 && monthUnits <= 9 && dayUnits <= 9 &&
        month >= 1 && month <= 12 && day >= 1 && day <= 31) {
        // The year is written as 20 followed by its two stored digits.
        Put(text, 0, {2, 0, yearTens, yearUnits});
        Put(text, 5, {monthTens, monthUnits});
        Put(text, 8, {dayTens, dayUnits});
    }

    const quint32 t = record.time;
    // The masks cut the tens fields to 2 or 3 bits, so only the units and the combined values need
    // checking. For example, 0x00235959 gives "23:59:59", while 0x00245959 is rejected as hour 24.
    const quint32 hourTens = Digit(t, 20, 3), hourUnits = Digit(t, 16);
    const quint32 minuteTens = Digit(t, 12, 7), minuteUnits = Digit(t, 8);
    const quint32 secondTens = Digit(t, 4, 7), secondUnits = Digit(t, 0);
    if (t != 0 && hourUnits <= 9 && minuteUnits <= 9 && secondUnits <= 9 &&
        10 * hourTens + hourUnits <= 23 && 10 * minuteTens + minuteUnits <= 59 &&
        10 * secondTens + secondUnits <= 59) {
        Put(text, 11, {hourTens, hourUnits});
        Put(text, 14, {minuteTens, minuteUnits});
        Put(text, 17, {secondTens, secondUnits});
    }
    return text + DTCToStr(record);
}

}  // namespace kvx
