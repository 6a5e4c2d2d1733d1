/*
 * Reads and writes the configuration as an XML document of param elements, each with a name and a
 * value attribute, and parses the numbers those values carry. Loading fills a scratch record
 * through SetDefaultConfig and applies each known param in document order, so a later duplicate
 * wins. The caller's record is replaced only after every check passes. Writing walks kFileOrder,
 * finds each row in the same parameter table and emits decimal numbers and texts. In both
 * directions, text under the VIN rule is cut to 17 characters.
 */
#include "config/ConfigFile.h"

#include <QFileInfo>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <array>
#include <vector>

#include "config/ConfigLog.h"
#include "config/ConfigValues.h"
#include "config/FieldRules.h"
#include "config/ParamTable.h"
#include "storage/AtomicFile.h"
#include "storage/RegularFile.h"
#include "text/HexDigit.h"

namespace kvx {

namespace {

// Names and order of the written file; RowOf asserts that FindParam knows each one, so a name
// added here needs a row in the parameter table.
constexpr std::array<std::string_view, 137> kFileOrder = {
    "EGTS_RADIO_MUTE_DELAY",
    "EGTS_RADIO_UNMUTE_DELAY",
    "EGTS_GPRS_APN",
    "EGTS_GPRS_APN_USERNAME",
    "EGTS_GPRS_APN_PASSWORD",
    "EGTS_SERVER_ADDRESS",
    "EGTS_SIM_PIN",
    "EGTS_INT_MEM_TRANSMIT_INTERVAL",
    "EGTS_INT_MEM_TRANSMIT_ATTEMPTS",
    "EGTS_SELFTEST_INTERVAL",
    "EGTS_POST_TEST_REGISTRATION_TIME",
    "EGTS_TEST_MODE_END_DISTANCE",
    "EGTS_GARAGE_MODE_END_DISTANCE",
    "EGTS_GARAGE_MODE_PIN",
    "EGTS_ECALL_TEST_NUMBER",
    "EGTS_TEST_MODE_WATCHDOG",
    "EGTS_ECALL_ON",
    "EGTS_ECALL_CRASH_SIGNAL_INTERNAL",
    "EGTS_ECALL_CRASH_SIGNAL_EXTERNAL",
    "EGTS_ECALL_SOS_BUTTON_TIME",
    "EGTS_ECALL_NO_AUTOMATIC_TRIGGERING",
    "EGTS_ASI15_TRESHOLD",
    "EGTS_ECALL_MODE_PIN",
    "EGTS_ECALL_CCFT",
    "EGTS_ECALL_INVITATION_SIGNAL_DURATION",
    "EGTS_ECALL_SEND_MSG_PERIOD",
    "EGTS_ECALL_AL_ACK_PERIOD",
    "EGTS_ECALL_MSD_MAX_TRANSMISSION_TIME",
    "EGTS_ECALL_NAD_MIN_REGISTRATION_PERIOD",
    "EGTS_ECALL_NAD_DEREGISTRATION_TIMER",
    "EGTS_ECALL_DIAL_DURATION",
    "EGTS_ECALL_AUTO_DIAL_ATTEMPTS",
    "EGTS_ECALL_MANUAL_DIAL_ATTEMPTS",
    "EGTS_ECALL_AUTO_CAN_CANCEL",
    "EGTS_ECALL_MANUAL_CAN_CANCEL",
    "EGTS_ECALL_SMS_FALLBACK_NUMBER",
    "IGNITION_OFF_FOLLOW_UP_TIME1",
    "IGNITION_OFF_FOLLOW_UP_TIME2",
    "EGTS_TEST_REGISTRATION_TIMEOUT",
    "EGTS_TEST_REGISTRATION_PERIOD",
    "EGTS_CRASH_RECORD_TIME",
    "EGTS_CRASH_RECORD_RESOLUTION",
    "EGTS_CRASH_PRE_RECORD_TIME",
    "EGTS_CRASH_PRE_RECORD_RESOLUTION",
    "EGTS_TRACK_RECORD_TIME",
    "EGTS_TRACK_PRE_RECORD_TIME",
    "EGTS_TRACK_RECORD_RESOLUTION",
    "EGTS_GNSS_POWER_OFF_TIME",
    "EGTS_GNSS_DATA_RATE",
    "EGTS_GNSS_MIN_ELEVATION",
    "EGTS_GNSS_DATUM",
    "EGTS_GNSS_NMEA_SENTENCE",
    "EGTS_GNSS_SEARCH_MODE",
    "EGTS_GNSS_EASY_MODE",
    "EGTS_GNSS_OPTIONS",
    "EGTS_VEHICLE_VIN",
    "EGTS_VEHICLE_TYPE",
    "EGTS_VEHICLE_PROPULSION_STORAGE_TYPE",
    "EGTS_UNIT_ID",
    "EGTS_UNIT_RS485_BAUD_RATE",
    "EGTS_UNIT_RS485_STOP_BITS",
    "EGTS_UNIT_RS485_BAUD_PARITY",
    "EGTS_UNIT_LANGUAGE_ID",
    "EGTS_UNIT_HOME_DISPATCHER_ID",
    "EGTS_SERVICE_AUTH_METHOD",
    "EGTS_SERVER_CHECK_IN_PERIOD",
    "EGTS_SERVER_CHECK_IN_ATTEMPTS",
    "EGTS_SERVER_PACKET_TOUT",
    "EGTS_SERVER_PACKET_RETRANSMIT_ATTEMPTS",
    "EGTS_UNIT_MIC_LEVEL",
    "EGTS_UNIT_SPK_LEVEL",
    "EGTS_READY_PROFILE",
    "EGTS_CONNECT_ACCIDENT",
    "EGTS_MONITOR_PROFILE",
    "EGTS_PROTOCOL_CHOICE",
    "ECALL_NUMBER",
    "CALL_AUTO_ANSWER_TIME",
    "ERA_TO_EMERGENCY_CALL_AUTO_TRANSITION",
    "ERA_TO_EMERGENCY_CALL_MANUAL_TRANSITION",
    "ERA_TO_EMERGENCY_CALL_TRANSITION_PERIOD",
    "UNIT_MOUNT_POSITION",
    "UNIT_ROLLOVER_ENABLE",
    "UNIT_ROLLOVER_ANGLE",
    "UNIT_ROLLOVER_DELAY",
    "ECALL_CRASH_GYRO_ENABLE",
    "ECALL_SIM_NUMBER",
    "ECALL_SIM_PROFILE_NUMBER",
    "ECALL_MSD_VERSION",
    "ECALL_TEST_ON",
    "TRACKER_ON",
    "ROAMING_ON",
    "TRACKER_SIM_NUMBER",
    "TRACKER_SIM_PROFILE_NUMBER",
    "TRACKER_SIM_PIN",
    "TRACKER_SERVER_ADDRESS",
    "TRACKER_GPRS_APN",
    "TRACKER_GPRS_APN_USERNAME",
    "TRACKER_GPRS_APN_PASSWORD",
    "TRACKER_ALARM_PHONE",
    "TRACKER_AUTORIZED_PHONE1",
    "TRACKER_AUTORIZED_PHONE2",
    "TRACKER_AUTORIZED_PHONE3",
    "TRACKER_AUTORIZED_PHONE4",
    "TRACKER_FIX_INTERVAL",
    "TRACKER_SEND_INTERVAL",
    "TRACKER_SLEEP_INTERVAL",
    "TRACKER_DEEP_SLEEP_INTERVAL",
    "TRACKER_MIN_SPEED",
    "TRACKER_SPEED_TRESHOLD",
    "TRACKER_DIRECTION_TRESHOLD",
    "TRACKER_DISTANCE_TRESHOLD",
    "TRACKER_ACCEL_TRESHOLD",
    "TRACKER_ACCEL_DURATION",
    "TRACKER_ACCEL_TRESHOLD_2",
    "TRACKER_ACCEL_DURATION_2",
    "TRACKER_ACCEL_TRESHOLD_3",
    "TRACKER_ACCEL_DURATION_3",
    "TRACKER_SMS_ALARM_MASK",
    "TRACKER_LOG_MODE",
    "EGTS_FLEET_ON",
    "EGTS_FLEET_IGN_ON_PERIOD",
    "EGTS_FLEET_IGN_OFF_PERIOD",
    "EGTS_FLEET_DIST_TRESHOLD",
    "EGTS_FLEET_COURSE_TRESHOLD",
    "EGTS_FLEET_EM_MON_PERIOD",
    "EGTS_FLEET_POS_USE_ALT",
    "EGTS_FLEET_EXT_POS_DATA_FLAGS",
    "EGTS_FLEET_SR_MASK",
    "EGTS_FLEET_DIN_MASK",
    "EGTS_FLEET_AIN_MASK",
    "EGTS_FLEET_CIN_MASK",
    "EGTS_FLEET_LIN_MASK",
    "EGTS_FLEET_USE_ABS_SENS_DATA",
    "RESET_ATTEMPTS",
    "ACCL_CAL_X",
    "ACCL_CAL_Y",
    "ACCL_CAL_Z",
};

// Characters kept of a field under the VIN file rule, both when it is read and when it is written.
constexpr int kVinLength = 17;

// The magnitude and sign of a number in the file syntax; none when the text does not follow
// it or the magnitude exceeds 2^32 (beyond every range asked for).
struct Magnitude {
    bool negative = false;
    // At most 2^32 when returned; each caller applies its own tighter limit.
    quint64 value = 0;
};

// Example: "  -0x1F" skips the two blanks, takes the sign, sees "0x" and reads 1 then F as 1*16+15
// = 31, giving negative 31. Only blanks are skipped, and nothing may follow the digits.
std::optional<Magnitude> ParseMagnitude(QStringView text) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text[i] == u' ')
        ++i;
    Magnitude result;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) {
        result.negative = text[i] == u'-';
        ++i;
    }
    // A bare "0x" leaves no digits and is refused below, while a lone "0" stays decimal because
    // the two-character prefix needs a character after the 0.
    int base = 10;
    if (i < n && (text[i] == u'$' || text[i] == u'x' || text[i] == u'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < n && text[i] == u'0' && (text[i + 1] == u'x' || text[i + 1] == u'X')) {
        base = 16;
        i += 2;
    }
    // A sign or prefix with no digits after it, or empty text, is no number.
    if (i == n)
        return std::nullopt;
    for (; i < n; ++i) {
        const int digit = HexDigitValue(text[i]);
        if (digit < 0 || digit >= base)
            return std::nullopt;
        result.value = result.value * static_cast<quint64>(base) + static_cast<quint64>(digit);
        // Stopping just above 2^32 keeps the arithmetic in range: the largest value carried into a
        // step is 2^32, and 2^32*16+15 is far below 2^64, so a long run of digits cannot overflow,
        // while leading zeros are still accepted.
        if (result.value > 0x100000000ull)
            return std::nullopt;
    }
    return result;
}

// One parameter element's value into the scratch record by the field's file rule.
void ApplyValue(const TParamRow& row, QStringView value, TConfigData& config) {
    if (row.IsText()) {
        // A row for which IsText is true must map to a span in FieldOf's result, or std::get
        // throws.
        const std::span<quint8> field = std::get<std::span<quint8>>(FieldOf(row, config));
        // The text is cut where it no longer fits; what fit is kept.
        StrToCharArray(field, value);
        if (row.fileRule == TFileRule::Vin)
            std::fill(field.begin() + kVinLength, field.end(), quint8{0});
        return;
    }
    // Signed rows use the signed parser, so "-5" is stored for them but refused for every other
    // numeric row.
    if (row.fileRule == TFileRule::SignedRange) {
        if (const auto number = ParseFileSignedNumber(value))
            StoreFileNumber(row, config, *number);
        return;
    }
    // A number that does not convert leaves the field as it is.
    if (const auto number = ParseFileNumber(value))
        StoreFileNumber(row, config, *number);
}

// Decides whether the root holds anything at all: elements, comments, processing instructions,
// entity references and non-blank text count. A root holding only a comment therefore fails as
// NoKnownParameters, not NoParameters.
bool IsContent(const QXmlStreamReader& xml) {
    switch (xml.tokenType()) {
        case QXmlStreamReader::StartElement:
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
        case QXmlStreamReader::EntityReference:
            return true;
        case QXmlStreamReader::Characters:
            return !xml.isWhitespace();
        default:
            return false;
    }
}

void SetReason(QString* reason, const QString& text) {
    if (reason != nullptr)
        *reason = text;
}

// Fills the optional error and returns false, so each failure path is a single return statement.
bool Refuse(TConfigLoadError* error, TConfigLoadError::TKind kind, const QString& detail = {}) {
    if (error != nullptr)
        *error = {kind, detail};
    return false;
}

// The reader's complaint with where it stopped, so that the place can be found in the file.
QString XmlErrorDetail(const QXmlStreamReader& xml) {
    QString complaint = xml.errorString();
    if (complaint.endsWith(u'.'))
        complaint.chop(1);
    return QStringLiteral("%1:%2 %3").arg(xml.lineNumber()).arg(xml.columnNumber()).arg(complaint);
}

// A character that XML 1.0 cannot hold, not even as a reference: it would make the file
// unreadable, so the writer leaves it out.
bool XmlCannotHold(QChar c) {
    return c.unicode() < u' ' && c != u'\t' && c != u'\n' && c != u'\r';
}

// What the field holds up to its NUL, cut to 17 characters under the VIN rule to match the
// reader's cut, minus the characters XML cannot hold.
QString WrittenText(const TParamRow& row, const TConfigData& config) {
    QString text = CharArrayToStr(TextOf(row, config));
    if (row.fileRule == TFileRule::Vin)
        text.truncate(kVinLength);
    text.removeIf(XmlCannotHold);
    return text;
}

// The assertion checks only in debug builds; the writer needs every name of kFileOrder to be
// found.
const TParamRow& RowOf(std::string_view name) {
    const TParamRow* row =
        FindParam(QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size())));
    Q_ASSERT(row != nullptr);
    return *row;
}

}  // namespace

std::span<const std::string_view> ConfigFileOrder() {
    return kFileOrder;
}

std::optional<quint32> ParseFileNumber(QStringView text) {
    const auto m = ParseMagnitude(text);
    // "4294967295" and "$FFFFFFFF" give 4294967295; "4294967296" passes the magnitude limit but
    // not this one; "-0" gives 0 and "-1" gives none.
    if (!m || m->value > 0xFFFFFFFFull || (m->negative && m->value != 0))
        return std::nullopt;
    return static_cast<quint32>(m->value);
}

std::optional<qint32> ParseFileSignedNumber(QStringView text) {
    const auto m = ParseMagnitude(text);
    // The negative side allows one more: "-2147483648" has magnitude 0x80000000 and is accepted,
    // "2147483648" is refused. The negation is done in 64 bits before narrowing.
    if (!m || m->value > (m->negative ? 0x80000000ull : 0x7FFFFFFFull))
        return std::nullopt;
    const qint64 value =
        m->negative ? -static_cast<qint64>(m->value) : static_cast<qint64>(m->value);
    return static_cast<qint32>(value);
}

bool LoadConfigFromBytes(const QByteArray& bytes, TConfigData& config, TConfigLoadError* error) {
    QXmlStreamReader xml(bytes);
    // The document is taken up to the end of its root element; anything after it is not read.
    while (!xml.atEnd() && xml.readNext() != QXmlStreamReader::StartElement) {
    }
    // An error before any element, such as input that is not XML, is reported with the reader's
    // place and complaint.
    if (xml.hasError())
        return Refuse(error, TConfigLoadError::NotXml, XmlErrorDetail(xml));
    // Reaching the end with no element at all (empty input, or only a declaration or comments) is
    // refused without detail.
    if (xml.tokenType() != QXmlStreamReader::StartElement)
        return Refuse(error, TConfigLoadError::NotXml);
    if (xml.name() != QLatin1String("ParamList"))
        return Refuse(error, TConfigLoadError::OtherRoot, xml.name().toString());
    // Working on a scratch record keeps `config` untouched on every refusal below.
    TConfigData scratch;
    SetDefaultConfig(scratch);
    bool hasChild = false;
    bool hasKnown = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement())
            break;  // the end of the root: every child element is read whole below
        if (IsContent(xml))
            hasChild = true;
        if (!xml.isStartElement())
            continue;
        const QXmlStreamAttributes attributes = xml.attributes();
        // Only a param element with both attributes counts. Other elements, and params naming an
        // unknown row or a row files do not carry, are passed over.
        if (xml.name() == QLatin1String("param") &&
            attributes.hasAttribute(QLatin1String("name")) &&
            attributes.hasAttribute(QLatin1String("value"))) {
            const TParamRow* row = FindParam(attributes.value(QLatin1String("name")));
            if (row != nullptr && row->InFiles()) {
                ApplyValue(*row, attributes.value(QLatin1String("value")), scratch);
                // Counted as known even when its value does not convert, so such a file still
                // loads.
                hasKnown = true;
            }
        }
        // Consumes the rest of this child, nested elements included, through its end tag, so the
        // next end element seen above is the root's.
        xml.skipCurrentElement();
    }
    // Also catches input cut off before the root's end tag, which leaves the reader in error once
    // the bytes run out.
    if (xml.hasError())
        return Refuse(error, TConfigLoadError::NotXml, XmlErrorDetail(xml));
    if (!hasChild)
        return Refuse(error, TConfigLoadError::NoParameters);
    if (!hasKnown)
        return Refuse(error, TConfigLoadError::NoKnownParameters);
    // A passed error is reset to None on success.
    config = scratch;
    if (error != nullptr)
        *error = {};
    return true;
}

bool LoadConfigFromFile(const QString& fileName, TConfigData& config, TConfigLoadError* error) {
    const FileContents file = ReadRegularFile(fileName, kMaxConfigFileBytes);
    if (!file.ok())
        return Refuse(error, TConfigLoadError::Unreadable, FileReadErrorText(file.error));
    return LoadConfigFromBytes(file.bytes, config, error);
}

QByteArray ConfigFileBytes(const TConfigData& config) {
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartElement(QLatin1String("ParamList"));
    for (const std::string_view name : kFileOrder) {
        const TParamRow& row = RowOf(name);
        xml.writeEmptyElement(QLatin1String("param"));
        xml.writeAttribute(QLatin1String("name"),
                           QLatin1String(name.data(), static_cast<qsizetype>(name.size())));
        // Numbers are written in decimal, which ParseFileNumber and ParseFileSignedNumber both
        // read back.
        xml.writeAttribute(
            QLatin1String("value"),
            row.IsText() ? WrittenText(row, config) : QString::number(WrittenNumber(row, config)));
    }
    xml.writeEndElement();
    // Without a declaration the writer still starts the root on a new line.
    if (bytes.startsWith('\n'))
        bytes.remove(0, 1);
    bytes.append('\n');
    return bytes;
}

bool SaveConfigToFile(const QString& fileName, const TConfigData& config, QString* reason) {
    // WriteFileAtomically returns empty text on success; `reason` is set either way, to empty text
    // when the save worked.
    const QString error = WriteFileAtomically(fileName, ConfigFileBytes(config));
    SetReason(reason, error);
    return error.isEmpty();
}

void LoadDefaultConfig(TConfigData& config, const QString& folder) {
    const QString path = folder + u'/' + QLatin1String(kDefaultsFileName);
    TConfigLoadError error;
    // On failure `config` is left as the caller passed it, so the built-in defaults below are
    // applied in every failure case.
    if (LoadConfigFromFile(path, config, &error))
        return;
    // Its absence is the usual case; anything else that keeps it from being used is named.
    if (QFileInfo::exists(path))
        qCWarning(lcConfig).noquote()
            << path
            << "not used:" << error.detail + QStringLiteral("; the built-in defaults apply");
    SetDefaultConfig(config);
}

}  // namespace kvx
