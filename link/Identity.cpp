/*
 * Turns identification answer lines into hardware data, device mode, serial number, image versions
 * and the MCU UID through the field helpers, and formats versions, serials and a connection clock
 * as text. Each parser reports success as a bool. The formatters give empty text for a zero value.
 */
#include "link/Identity.h"

#include <QStringView>
#include <span>

#include "link/AnswerFields.h"

namespace kvx {

// The name is the trimmed text before the first ';'. Fields are searched from that ';' on, so the
// name is never read as a field. HWVER and HWID are required; RDP is optional, and a bad RDP value
// does not fail the call.
bool ParseHWInfo(const QString& line, QString& name, quint16& hwVersion, quint16& hwId,
                 quint8& rdp) {
    const qsizetype semicolon = line.indexOf(u';');
    if (semicolon < 0)
        return false;
    name = Trim(line.left(semicolon));
    const QString rest = line.mid(semicolon);
    QString value;
    if (!GetTagValue(rest, QStringLiteral("HWVER"), value) || !TryStrToVersion16(value, hwVersion))
        return false;
    if (!GetTagValue(rest, QStringLiteral("HWID"), value) || !TryStrToWord(value, hwId))
        return false;
    if (GetTagValue(rest, QStringLiteral("RDP"), value))
        TryStrToByte(value, rdp);
    return true;
}

// The state is cleared first, so every failure leaves it unknown. Any mode other than FIRM or BOOT
// (letter case ignored) gives false.
bool ParseDevState(const QString& line, TDevState& state) {
    state = TSTATE_UNKNOWN;
    QString mode;
    if (!GetTagValue(line, QStringLiteral("MODE"), mode))
        return false;
    if (mode.compare(QLatin1String("FIRM"), Qt::CaseInsensitive) == 0)
        state = TSTATE_FIRM;
    else if (mode.compare(QLatin1String("BOOT"), Qt::CaseInsensitive) == 0)
        state = TSTATE_BOOT;
    return state != TSTATE_UNKNOWN;
}

bool ParseSerialNumber(const QString& line, quint64& serialNumber) {
    QString value;
    return GetTagValue(line, QStringLiteral("SN"), value) && TryStrToUInt64(value, serialNumber);
}

// The three-character prefix is dropped before Version is looked up. The flags are case-sensitive
// matches anywhere in the whole line and are set only on success. For example, "1.2.3" packs to
// 0x01020003.
bool ParseVersion(const QString& line, TImageVersion& bl, TImageVersion& fw) {
    TImageVersion* image = nullptr;
    if (line.startsWith(QLatin1String("FW:"), Qt::CaseInsensitive))
        image = &fw;
    else if (line.startsWith(QLatin1String("BL:"), Qt::CaseInsensitive))
        image = &bl;
    else
        return false;
    QString value;
    if (!GetTagValue(Trim(line.mid(3)), QStringLiteral("Version"), value) ||
        !TryStrToVersion32(value, image->version))
        return false;
    image->unsecure = line.contains(QLatin1String("(unsecure)"));
    image->corrupted = line.contains(QLatin1String("(corrupted)"));
    return true;
}

bool ParseMCUID(const QString& line, std::array<quint8, 12>& uid) {
    QString value;
    if (!GetTagValue(line, QStringLiteral("UID"), value))
        return false;
    // Only a fully filled 12-byte UID counts; a partial one is zeroed.
    if (HexToBytes(value, std::span<quint8>(uid)) == static_cast<int>(uid.size()))
        return true;
    uid.fill(0);
    return false;
}

QString FormatVersion16(quint16 version) {
    if (version == 0)
        return {};
    // 258 gives "1.02": high byte 1, low byte 2 padded to two digits.
    return QStringLiteral("%1.%2").arg(version >> 8).arg(version & 0xFF, 2, 10, QLatin1Char('0'));
}

QString FormatVersion32(quint32 version) {
    if (version == 0)
        return {};
    const quint32 a = version >> 24;
    const quint32 b = (version >> 16) & 0xFF;
    const quint32 c = version & 0xFFFF;
    // 0x01020003 gives "1.02.00003"; the third part appears only when it is nonzero.
    QString text = QStringLiteral("%1.%2").arg(a).arg(b, 2, 10, QLatin1Char('0'));
    if (c != 0)
        text += QStringLiteral(".%1").arg(c, 5, 10, QLatin1Char('0'));
    return text;
}

QString FormatSerialNumber(quint64 serialNumber) {
    if (serialNumber == 0)
        return {};
    // The number is padded to at least ten digits, so 42 gives "0000000042".
    return QStringLiteral("%1").arg(serialNumber, 10, 10, QLatin1Char('0'));
}

QString FormatConnectionClock(qint64 seconds) {
    constexpr qint64 kYear = 31536000;
    // The clock wraps every 365 days. A negative remainder is clamped to 0, and days are shown
    // only when nonzero, so 90061 gives "1:01:01:01".
    qint64 s = seconds % kYear;
    if (s < 0)
        s = 0;
    const qint64 days = s / 86400;
    const auto two = [](qint64 v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    const QString time =
        QStringLiteral("%1:%2:%3").arg(two(s % 86400 / 3600), two(s % 3600 / 60), two(s % 60));
    return days == 0 ? time : QStringLiteral("%1:%2").arg(days).arg(time);
}

}  // namespace kvx
