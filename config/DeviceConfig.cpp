/*
 * Drives the unit through two command sequences built from fixed tables. The read walks
 * kReadSlots, reporting each slot's position and reading its named parameters through
 * TParamCommands into the record. The write sends the kWriteItems parameters and then "psave v".
 * Each name is looked up in the parameter table, and the row's value form picks the typed get or
 * set. RunConfigSequence runs either sequence through TWatchedChannel, which keeps how the last
 * command ended and counts confirmed "pset" commands, and turns an exception into a broken
 * outcome.
 */
#include "config/DeviceConfig.h"

#include <array>
#include <optional>

#include "config/ConfigLog.h"
#include "config/ConfigValues.h"
#include "config/FieldRules.h"
#include "config/ParamCommands.h"
#include "config/ParamTable.h"
#include "config/ParamValues.h"

namespace kvx {

namespace {

// Slots 30 and 31 send nothing (the dial attempts are written, never read back); slot 40
// reads two parameters.
constexpr std::array<TReadSlot, 137> kReadSlots = {{
    {"EGTS_RADIO_MUTE_DELAY"},
    {"EGTS_RADIO_UNMUTE_DELAY"},
    {"EGTS_GPRS_APN"},
    {"EGTS_SERVER_ADDRESS"},
    {"EGTS_SIM_PIN"},
    {"EGTS_INT_MEM_TRANSMIT_INTERVAL"},
    {"EGTS_INT_MEM_TRANSMIT_ATTEMPTS"},
    {"EGTS_SELFTEST_INTERVAL"},
    {"EGTS_POST_TEST_REGISTRATION_TIME"},
    {"EGTS_TEST_MODE_END_DISTANCE"},
    {"EGTS_GARAGE_MODE_END_DISTANCE"},
    {"EGTS_GARAGE_MODE_PIN"},
    {"EGTS_ECALL_TEST_NUMBER"},
    {"EGTS_TEST_MODE_WATCHDOG"},
    {"EGTS_ECALL_ON"},
    {"EGTS_ECALL_CRASH_SIGNAL_INTERNAL"},
    {"EGTS_ECALL_CRASH_SIGNAL_EXTERNAL"},
    {"EGTS_ECALL_SOS_BUTTON_TIME"},
    {"EGTS_ECALL_NO_AUTOMATIC_TRIGGERING"},
    {"EGTS_ASI15_TRESHOLD"},
    {"EGTS_ECALL_MODE_PIN"},
    {"EGTS_ECALL_CCFT"},
    {"EGTS_ECALL_INVITATION_SIGNAL_DURATION"},
    {"EGTS_ECALL_SEND_MSG_PERIOD"},
    {"EGTS_ECALL_AL_ACK_PERIOD"},
    {"EGTS_ECALL_MSD_MAX_TRANSMISSION_TIME"},
    {"EGTS_ECALL_NAD_MIN_REGISTRATION_PERIOD"},
    {"EGTS_ECALL_NAD_DEREGISTRATION_TIMER"},
    {"EGTS_ECALL_DIAL_DURATION"},
    {},
    {},
    {"EGTS_ECALL_AUTO_CAN_CANCEL"},
    {"EGTS_ECALL_MANUAL_CAN_CANCEL"},
    {"EGTS_ECALL_SMS_FALLBACK_NUMBER"},
    {"IGNITION_OFF_FOLLOW_UP_TIME1"},
    {"IGNITION_OFF_FOLLOW_UP_TIME2"},
    {"EGTS_TEST_REGISTRATION_TIMEOUT"},
    {"EGTS_TEST_REGISTRATION_PERIOD"},
    {"EGTS_CRASH_RECORD_TIME"},
    {"EGTS_CRASH_RECORD_RESOLUTION", "EGTS_CRASH_PRE_RECORD_TIME"},
    {"EGTS_CRASH_PRE_RECORD_RESOLUTION"},
    {"EGTS_TRACK_RECORD_TIME"},
    {"EGTS_TRACK_PRE_RECORD_TIME"},
    {"EGTS_TRACK_RECORD_RESOLUTION"},
    {"EGTS_GNSS_POWER_OFF_TIME"},
    {"EGTS_GNSS_DATA_RATE"},
    {"EGTS_GNSS_MIN_ELEVATION"},
    {"EGTS_GNSS_DATUM"},
    {"EGTS_GNSS_NMEA_SENTENCE"},
    {"EGTS_GNSS_SEARCH_MODE"},
    {"EGTS_GNSS_EASY_MODE"},
    {"EGTS_GNSS_OPTIONS"},
    {"EGTS_VEHICLE_VIN"},
    {"EGTS_VEHICLE_TYPE"},
    {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE"},
    {"EGTS_UNIT_SERIAL_NUMBER"},
    {"EGTS_UNIT_HW_VERSION"},
    {"EGTS_UNIT_SW_VERSION"},
    {"EGTS_UNIT_VENDOR_ID"},
    {"EGTS_UNIT_ID"},
    {"EGTS_UNIT_IMEI"},
    {"EGTS_UNIT_RS485_BAUD_RATE"},
    {"EGTS_UNIT_RS485_STOP_BITS"},
    {"EGTS_UNIT_RS485_BAUD_PARITY"},
    {"EGTS_UNIT_LANGUAGE_ID"},
    {"EGTS_UNIT_HOME_DISPATCHER_ID"},
    {"EGTS_SERVICE_AUTH_METHOD"},
    {"EGTS_SERVER_CHECK_IN_PERIOD"},
    {"EGTS_SERVER_CHECK_IN_ATTEMPTS"},
    {"EGTS_SERVER_PACKET_TOUT"},
    {"EGTS_SERVER_PACKET_RETRANSMIT_ATTEMPTS"},
    {"EGTS_UNIT_MIC_LEVEL"},
    {"EGTS_UNIT_SPK_LEVEL"},
    {"EGTS_READY_PROFILE"},
    {"EGTS_CONNECT_ACCIDENT"},
    {"EGTS_MONITOR_PROFILE"},
    {"EGTS_PROTOCOL_CHOICE"},
    {"ECALL_NUMBER"},
    {"CALL_AUTO_ANSWER_TIME"},
    {"ERA_TO_EMERGENCY_CALL_AUTO_TRANSITION"},
    {"ERA_TO_EMERGENCY_CALL_MANUAL_TRANSITION"},
    {"ERA_TO_EMERGENCY_CALL_TRANSITION_PERIOD"},
    {"UNIT_MOUNT_POSITION"},
    {"UNIT_ROLLOVER_ENABLE"},
    {"UNIT_ROLLOVER_ANGLE"},
    {"UNIT_ROLLOVER_DELAY"},
    {"ECALL_CRASH_GYRO_ENABLE"},
    {"ECALL_SIM_NUMBER"},
    {"ECALL_SIM_PROFILE_NUMBER"},
    {"ECALL_MSD_VERSION"},
    {"ECALL_TEST_ON"},
    {"TRACKER_ON"},
    {"ROAMING_ON"},
    {"TRACKER_SIM_NUMBER"},
    {"TRACKER_SIM_PROFILE_NUMBER"},
    {"TRACKER_SIM_PIN"},
    {"TRACKER_SERVER_ADDRESS"},
    {"TRACKER_GPRS_APN"},
    {"TRACKER_ALARM_PHONE"},
    {"TRACKER_AUTORIZED_PHONE1"},
    {"TRACKER_AUTORIZED_PHONE2"},
    {"TRACKER_AUTORIZED_PHONE3"},
    {"TRACKER_AUTORIZED_PHONE4"},
    {"TRACKER_FIX_INTERVAL"},
    {"TRACKER_SEND_INTERVAL"},
    {"TRACKER_SLEEP_INTERVAL"},
    {"TRACKER_DEEP_SLEEP_INTERVAL"},
    {"TRACKER_MIN_SPEED"},
    {"TRACKER_SPEED_TRESHOLD"},
    {"TRACKER_DIRECTION_TRESHOLD"},
    {"TRACKER_DISTANCE_TRESHOLD"},
    {"TRACKER_ACCEL_TRESHOLD"},
    {"TRACKER_ACCEL_TRESHOLD_2"},
    {"TRACKER_ACCEL_TRESHOLD_3"},
    {"TRACKER_ACCEL_DURATION"},
    {"TRACKER_ACCEL_DURATION_2"},
    {"TRACKER_ACCEL_DURATION_3"},
    {"TRACKER_SMS_ALARM_MASK"},
    {"TRACKER_LOG_MODE"},
    {"EGTS_FLEET_ON"},
    {"EGTS_FLEET_IGN_ON_PERIOD"},
    {"EGTS_FLEET_IGN_OFF_PERIOD"},
    {"EGTS_FLEET_DIST_TRESHOLD"},
    {"EGTS_FLEET_COURSE_TRESHOLD"},
    {"EGTS_FLEET_EM_MON_PERIOD"},
    {"EGTS_FLEET_POS_USE_ALT"},
    {"EGTS_FLEET_EXT_POS_DATA_FLAGS"},
    {"EGTS_FLEET_SR_MASK"},
    {"EGTS_FLEET_DIN_MASK"},
    {"EGTS_FLEET_AIN_MASK"},
    {"EGTS_FLEET_CIN_MASK"},
    {"EGTS_FLEET_LIN_MASK"},
    {"EGTS_FLEET_USE_ABS_SENS_DATA"},
    {"RESET_ATTEMPTS"},
    {"ACCL_CAL_X"},
    {"ACCL_CAL_Y"},
    {"ACCL_CAL_Z"},
}};

// Each afterPosition is the bar position reported just before that parameter is sent. The dial
// attempts written at 29 and 30 sit where the read's two empty slots are.
constexpr std::array<TWriteItem, 15> kWriteItems = {{
    {"EGTS_ECALL_TEST_NUMBER", 12},
    {"EGTS_ECALL_AUTO_DIAL_ATTEMPTS", 29},
    {"EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", 30},
    {"EGTS_ECALL_SMS_FALLBACK_NUMBER", 33},
    {"EGTS_VEHICLE_VIN", 53},
    {"EGTS_VEHICLE_TYPE", 54},
    {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", 55},
    {"ECALL_NUMBER", 73},
    {"UNIT_MOUNT_POSITION", 78},
    {"UNIT_ROLLOVER_ENABLE", 79},
    {"UNIT_ROLLOVER_ANGLE", 80},
    {"UNIT_ROLLOVER_DELAY", 81},
    {"ECALL_CRASH_GYRO_ENABLE", 82},
    {"ECALL_MSD_VERSION", 85},
    {"TRACKER_LOG_MODE", 116},
}};

// Reported after the last write item and before "psave v"; a save the unit confirms moves the bar
// on to 136.
constexpr int kWriteLastPosition = 135;
constexpr int kVinStored = 18;  // the 17 characters of a VIN and its NUL

// Each byte of the name becomes the character of the same code; the size is passed, so the view
// need not end in a NUL.
QString NameOf(std::string_view name) {
    return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// Every name in the two tables must be in the parameter table; Q_ASSERT checks this only in builds
// where assertions are on.
const TParamRow& RowOf(std::string_view name) {
    const TParamRow* row = FindParam(NameOf(name));
    Q_ASSERT(row != nullptr);
    return *row;
}

// Calls the given typed get. Only on RECV_OK does it hand the value, widened to qint64, to
// StoreReadNumber; on any other result the record is left untouched and the result is passed on
// unchanged.
template <class T>
TRecvState ReadNumber(TParamCommands& commands,
                      TRecvState (TParamCommands::*get)(const QString&, T&), const QString& name,
                      const TParamRow& row, TConfigData& config) {
    T value{};
    const TRecvState result = (commands.*get)(name, value);
    if (result == RECV_OK)
        StoreReadNumber(row, config, static_cast<qint64>(value));
    return result;
}

// The text field named `path` of the record.
std::span<quint8> TextField(TConfigData& config, const std::string& path) {
    // Looks the field up by its path in the record; it must exist and be a text field.
    const TParamRow* row = FindField(path);
    Q_ASSERT(row != nullptr && row->IsText());
    return std::get<std::span<quint8>>(FieldOf(*row, config));
}

// The unit gives an access point whole in one answer; the record holds its three parts as the
// fields "<prefix>.apn", "<prefix>.username" and "<prefix>.password".
TRecvState ReadApn(TParamCommands& commands, const QString& name, const TParamRow& row,
                   TConfigData& config) {
    TAPN apn;
    const TRecvState result = commands.GetParamAPN(name, apn);
    if (result != RECV_OK)
        return result;
    const std::string_view field = row.field;
    // The prefix is the field's path up to its last dot: a field "x.y.apn" gives "x.y". A path
    // with no dot makes rfind return npos, and substr then keeps the whole text.
    const std::string prefix(field.substr(0, field.rfind('.')));
    // The three parts are each copied into their own text fields, found by appending the part's
    // name to the prefix.
    CopyToCharArray(apn.apn, TextField(config, prefix + ".apn"));
    CopyToCharArray(apn.username, TextField(config, prefix + ".username"));
    CopyToCharArray(apn.password, TextField(config, prefix + ".password"));
    return RECV_OK;
}

TRecvState ReadText(TParamCommands& commands, const QString& name, const TParamRow& row,
                    TConfigData& config) {
    // The receive buffer is sized from the row's textSize, not from the record's field.
    std::vector<quint8> text(static_cast<std::size_t>(row.textSize));
    const TRecvState result = commands.GetParamStr(name, text);
    if (result != RECV_OK)
        return result;
    std::span<quint8> field = std::get<std::span<quint8>>(FieldOf(row, config));
    // A VIN may come with up to 19 characters; the record keeps its first 17 and leaves the
    // field's last bytes alone.
    if (row.readRule == TReadRule::Vin)
        field = field.first(kVinStored);
    CopyToCharArray(text, field);
    return RECV_OK;
}

// The row's value form picks the typed get. All numeric forms share ReadNumber; text and access
// points have their own routines.
TRecvState ReadParam(TParamCommands& commands, const TParamRow& row, TConfigData& config) {
    const QString name = NameOf(row.name);
    using P = TParamCommands;
    switch (row.form) {
        case TValueForm::U8:
            return ReadNumber(commands, &P::GetParamU8, name, row, config);
        case TValueForm::U16:
            return ReadNumber(commands, &P::GetParamU16, name, row, config);
        case TValueForm::U32:
            return ReadNumber(commands, &P::GetParamU32, name, row, config);
        case TValueForm::U64:
            return ReadNumber(commands, &P::GetParamU64, name, row, config);
        case TValueForm::I32:
            return ReadNumber(commands, &P::GetParamI32, name, row, config);
        case TValueForm::V8P8:
            return ReadNumber(commands, &P::GetParam8P8, name, row, config);
        case TValueForm::V8P8P16:
            return ReadNumber(commands, &P::GetParam8P8P16, name, row, config);
        case TValueForm::Str:
            return ReadText(commands, name, row, config);
        case TValueForm::APN:
            return ReadApn(commands, name, row, config);
        // A row without a value form cannot be read: it falls through to RECV_ERROR, which makes
        // the read fail on this parameter.
        case TValueForm::None:
            break;
    }
    return RECV_ERROR;
}

// Text rows are sent as the field's characters up to its NUL. Every other row is sent with
// SetParamU32, using WrittenNumber's value cast to 32 bits unsigned, whatever the row's form.
TRecvState WriteParam(TParamCommands& commands, const TParamRow& row, const TConfigData& config) {
    const QString name = NameOf(row.name);
    if (row.IsText())
        return commands.SetParamStr(name, CharArrayToStr(TextOf(row, config)));
    return commands.SetParamU32(name, static_cast<quint32>(WrittenNumber(row, config)));
}

// The progress callback is optional; an empty one is skipped.
void Report(const TProgressFn& progress, int position) {
    if (progress)
        progress(position);
}

// Passes every command on and keeps how the last one ended.
class TWatchedChannel : public CommandChannel {
public:
    // Keeps only a reference, so `channel` must outlive this wrapper.
    explicit TWatchedChannel(CommandChannel& channel) : channel_(channel) {}

    TRecvState SendCmd(const QString& command, int timeoutMs, QStringList& lines) override {
        last_.reset();  // a command that throws leaves no outcome behind
        last_ = channel_.SendCmd(command, timeoutMs, lines);
        // Counts only commands that begin with "pset " and were answered RECV_OK; these are the
        // parameters the unit confirmed setting.
        if (*last_ == RECV_OK && command.startsWith(QLatin1String("pset ")))
            ++paramsSet_;
        return *last_;
    }

    // Maps the last result: RECV_FAIL gives Refused. No command yet, or a result that AnswerLost
    // does not flag, gives Answered. A lost RECV_NOP gives LinkLost, and any other lost result
    // gives AnswerLost.
    TLastExchange Last() const {
        if (last_ == RECV_FAIL)
            return TLastExchange::Refused;
        if (!last_ || !AnswerLost(*last_))
            return TLastExchange::Answered;
        // The sequences send no empty command: nothing sent means that the port had closed.
        return *last_ == RECV_NOP ? TLastExchange::LinkLost : TLastExchange::AnswerLost;
    }

    int ParamsSet() const { return paramsSet_; }

private:
    CommandChannel& channel_;
    // Empty before the first command and while a command is in flight, so a throwing command
    // leaves it empty.
    std::optional<TRecvState> last_;
    int paramsSet_ = 0;
};

// Any result other than RECV_OK, a timeout included, fails the link check and sets the "#" mark.
bool LinkAnswers(CommandChannel& channel, QString& ioError) {
    QStringList lines;
    if (channel.SendCmd(QStringLiteral("nop"), kNopTimeoutMs, lines) == RECV_OK)
        return true;
    ioError = QLatin1String(kNoAnswerMark);
    return false;
}

}  // namespace

// The sequence must send its commands through the channel it is given, or they are not watched.
// `ioError` is read only after the sequence returns, so it must be the very string the sequence
// fills.
TSequenceOutcome RunConfigSequence(CommandChannel& channel,
                                   const std::function<bool(CommandChannel&)>& sequence,
                                   const QString& ioError) {
    TWatchedChannel watched(channel);
    TSequenceOutcome outcome;
    try {
        // An exception leaves ok false, so the failure branch below also records how the last
        // command ended.
        outcome.ok = sequence(watched);
    } catch (const std::exception& error) {
        outcome.broken = QString::fromLocal8Bit(error.what());
        qCWarning(lcConfig) << "configuration sequence broken off:" << outcome.broken;
    } catch (...) {
        outcome.broken = QStringLiteral("unknown error");
        qCWarning(lcConfig) << "configuration sequence broken off by an unknown error";
    }
    // The count is kept even on success, where it equals the number of confirmed sets.
    outcome.paramsSet = watched.ParamsSet();
    if (!outcome.ok) {
        // On success `last` stays Answered, whatever the last command was.
        outcome.last = watched.Last();
        // A failure that gave neither a mark nor an exception is still given a reason, so a report
        // never shows an empty cause.
        if (ioError.isEmpty() && outcome.broken.isEmpty())
            outcome.broken = QStringLiteral("unknown error");
    }
    return outcome;
}

std::span<const TReadSlot> ReadSlots() {
    return kReadSlots;
}

std::span<const TWriteItem> WriteItems() {
    return kWriteItems;
}

bool ReadDeviceConfig(CommandChannel& channel, TConfigData& config, QString& ioError,
                      QStringList& skipped, const TProgressFn& progress) {
    ioError.clear();
    skipped.clear();
    if (!LinkAnswers(channel, ioError))
        return false;
    QStringList lines;
    // A unit that has nothing saved answers FAIL and still shows its working values.
    const TRecvState loaded = channel.SendCmd(QStringLiteral("pload"), kLoadSaveTimeoutMs, lines);
    if (loaded != RECV_OK && loaded != RECV_FAIL) {
        ioError = QLatin1String(kLoadSaveFailedMark);
        return false;
    }
    // The commands object is given `ioError` and `skipped`, so it can write a reason or list an
    // unknown parameter during the gets.
    TParamCommands commands(channel, ioError, skipped);
    // Positions start at 1: the 137 slots report 1 to 137, and the finished read reports 138,
    // which is kReadProgressMax.
    int position = 0;
    for (const TReadSlot& slot : kReadSlots) {
        Report(progress, ++position);
        // An empty second name is skipped; the two empty slots still move the bar.
        for (const std::string_view name : {slot.first, slot.second}) {
            if (name.empty())
                continue;
            const TRecvState result = ReadParam(commands, RowOf(name), config);
            // A get answers RECV_NOP both for a parameter the unit does not know, which it
            // lists and goes on from, and for a closed port, which names the parameter.
            if (result == RECV_OK || (result == RECV_NOP && ioError.isEmpty()))
                continue;
            // A failure that did not set `ioError` is charged to this parameter. The read stops
            // here, and `config` keeps the values read before it.
            if (ioError.isEmpty())
                ioError = NameOf(name);
            return false;
        }
    }
    Report(progress, kReadProgressMax);
    return true;
}

bool WriteDeviceConfig(CommandChannel& channel, const TConfigData& config, QString& ioError,
                       QStringList& skipped, const TProgressFn& progress) {
    ioError.clear();
    skipped.clear();
    if (!LinkAnswers(channel, ioError))
        return false;
    TParamCommands commands(channel, ioError, skipped);
    // The bar passes the positions without a parameter at once: only the position reached
    // before each exchange is shown, which looks the same and spares a hand-over per position.
    for (const TWriteItem& item : kWriteItems) {
        // The position goes out before the exchange, so a failure leaves the bar at the failing
        // item's position.
        Report(progress, item.afterPosition);
        if (WriteParam(commands, RowOf(item.name), config) != RECV_OK) {
            // As in the read, a reason already set by the command object is kept; otherwise the
            // item's name becomes the reason.
            if (ioError.isEmpty())
                ioError = NameOf(item.name);
            return false;
        }
    }
    Report(progress, kWriteLastPosition);
    QStringList lines;
    // Every result but OK fails the save, FAIL and timeout included. The parameters already set
    // stay sent, and "@" is recorded.
    if (channel.SendCmd(QStringLiteral("psave v"), kLoadSaveTimeoutMs, lines) != RECV_OK) {
        ioError = QLatin1String(kLoadSaveFailedMark);
        return false;
    }
    // Reported only after the unit confirmed the save; 136 is past kWriteProgressMax, so the bar
    // shows full.
    Report(progress, kWriteLastPosition + 1);
    return true;
}

}  // namespace kvx
