/*
 * The unit's parameter table with factory values, and the checks "pset" applies to a new value.
 * ConfigStore fills live from FactoryConfigParams and copies it to saved, so both start out equal.
 * Value reads only live. AcceptsValue picks a check by the parameter's type: a decimal range for
 * the integer types, a byte length for Text, and the quoted three-part form or the dotted version
 * form for the others. It does not consult readOnly.
 */
#include "emulator/ConfigStore.h"

#include <cstdint>
#include <limits>

#include "emulator/CommandLine.h"

namespace kvxemu {

ConfigParams FactoryConfigParams() {
    // Each call builds a new map, so every ConfigStore gets its own copy. The third field,
    // maxLength, is set only for Text and Apn entries and stays 0 for the others, which never read
    // it. A fourth field of true marks the read-only identity entries. Each value is held as the
    // exact text shown after "Value: ".
    return {
        {"EGTS_VEHICLE_TYPE", {ParamType::U32, "0"}},
        {"EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", {ParamType::U32, "0"}},
        {"EGTS_SIM_PIN", {ParamType::U32, "0"}},
        {"EGTS_ECALL_AL_ACK_PERIOD", {ParamType::U32, "5000"}},
        {"EGTS_ECALL_INVITATION_SIGNAL_DURATION", {ParamType::U32, "4000"}},
        {"EGTS_ASI15_TRESHOLD", {ParamType::U16, "1400"}},
        {"EGTS_ECALL_SOS_BUTTON_TIME", {ParamType::U16, "200"}},
        {"EGTS_ECALL_CCFT", {ParamType::U16, "60"}},
        {"EGTS_ECALL_SEND_MSG_PERIOD", {ParamType::U16, "5000"}},
        {"EGTS_ECALL_MSD_MAX_TRANSMISSION_TIME", {ParamType::U16, "20"}},
        {"EGTS_ECALL_NAD_MIN_REGISTRATION_PERIOD", {ParamType::U16, "0"}},
        {"EGTS_ECALL_NAD_DEREGISTRATION_TIMER", {ParamType::U16, "120"}},
        {"EGTS_ECALL_DIAL_DURATION", {ParamType::U16, "5"}},
        {"EGTS_ECALL_AUTO_DIAL_ATTEMPTS", {ParamType::U8, "10"}},
        {"EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", {ParamType::U8, "10"}},
        {"CALL_AUTO_ANSWER_TIME", {ParamType::U16, "20"}},
        {"IGNITION_OFF_FOLLOW_UP_TIME1", {ParamType::U16, "120"}},
        {"IGNITION_OFF_FOLLOW_UP_TIME2", {ParamType::U16, "240"}},
        {"EGTS_CRASH_RECORD_TIME", {ParamType::U16, "250"}},
        {"EGTS_CRASH_RECORD_RESOLUTION", {ParamType::U16, "1"}},
        {"EGTS_CRASH_PRE_RECORD_TIME", {ParamType::U16, "3500"}},
        {"EGTS_CRASH_PRE_RECORD_RESOLUTION", {ParamType::U16, "5"}},
        {"EGTS_TRACK_RECORD_TIME", {ParamType::U16, "10"}},
        {"EGTS_TRACK_PRE_RECORD_TIME", {ParamType::U16, "20"}},
        {"EGTS_TRACK_RECORD_RESOLUTION", {ParamType::U16, "10"}},
        {"EGTS_RADIO_MUTE_DELAY", {ParamType::U16, "0"}},
        {"EGTS_RADIO_UNMUTE_DELAY", {ParamType::U16, "0"}},
        {"EGTS_INT_MEM_TRANSMIT_INTERVAL", {ParamType::U16, "60"}},
        {"EGTS_INT_MEM_TRANSMIT_ATTEMPTS", {ParamType::U16, "10"}},
        {"EGTS_POST_TEST_REGISTRATION_TIME", {ParamType::U16, "120"}},
        {"EGTS_GNSS_POWER_OFF_TIME", {ParamType::U32, "500"}},
        {"EGTS_GNSS_DATA_RATE", {ParamType::U16, "1"}},
        {"EGTS_GNSS_MIN_ELEVATION", {ParamType::U16, "5"}},
        {"EGTS_UNIT_RS485_STOP_BITS", {ParamType::U8, "1"}},
        {"EGTS_UNIT_RS485_BAUD_PARITY", {ParamType::U8, "0"}},
        {"EGTS_UNIT_RS485_BAUD_RATE", {ParamType::U32, "19200"}},
        {"EGTS_UNIT_ID", {ParamType::U32, "0"}},
        {"EGTS_UNIT_HOME_DISPATCHER_ID", {ParamType::U16, "0"}},
        {"EGTS_UNIT_LANGUAGE_ID", {ParamType::U16, "95"}},
        {"EGTS_SERVICE_AUTH_METHOD", {ParamType::U16, "1"}},
        {"EGTS_SERVER_CHECK_IN_PERIOD", {ParamType::U16, "30"}},
        {"EGTS_SERVER_CHECK_IN_ATTEMPTS", {ParamType::U16, "5"}},
        {"EGTS_SERVER_PACKET_TOUT", {ParamType::U16, "5"}},
        {"EGTS_SERVER_PACKET_RETRANSMIT_ATTEMPTS", {ParamType::U16, "3"}},
        {"EGTS_UNIT_MIC_LEVEL", {ParamType::U16, "6"}},
        {"EGTS_UNIT_SPK_LEVEL", {ParamType::U16, "6"}},
        {"ERA_TO_EMERGENCY_CALL_AUTO_TRANSITION", {ParamType::U8, "10"}},
        {"ERA_TO_EMERGENCY_CALL_MANUAL_TRANSITION", {ParamType::U8, "20"}},
        {"ERA_TO_EMERGENCY_CALL_TRANSITION_PERIOD", {ParamType::U16, "1440"}},
        {"EGTS_SELFTEST_INTERVAL", {ParamType::U16, "0"}},
        {"UNIT_MOUNT_POSITION", {ParamType::U8, "1"}},
        {"UNIT_ROLLOVER_ENABLE", {ParamType::U8, "0"}},
        {"UNIT_ROLLOVER_ANGLE", {ParamType::U16, "45"}},
        {"UNIT_ROLLOVER_DELAY", {ParamType::U16, "500"}},
        {"EGTS_TEST_REGISTRATION_TIMEOUT", {ParamType::U16, "5"}},
        {"EGTS_TEST_REGISTRATION_PERIOD", {ParamType::U16, "5"}},
        {"EGTS_TEST_MODE_WATCHDOG", {ParamType::U16, "10"}},
        {"EGTS_TEST_MODE_END_DISTANCE", {ParamType::U16, "300"}},
        {"EGTS_READY_PROFILE", {ParamType::U16, "0"}},
        {"EGTS_MONITOR_PROFILE", {ParamType::U16, "1"}},
        {"EGTS_CONNECT_ACCIDENT", {ParamType::Text, "", 23}},
        {"EGTS_SERVER_ADDRESS", {ParamType::Text, "198.51.100.7:7001", 23}},
        {"EGTS_PROTOCOL_CHOICE", {ParamType::Text, "", 27}},
        {"EGTS_GARAGE_MODE_END_DISTANCE", {ParamType::U16, "300"}},
        {"EGTS_GARAGE_MODE_PIN", {ParamType::U8, "0"}},
        {"EGTS_ECALL_MODE_PIN", {ParamType::U8, "0"}},
        {"EGTS_ECALL_ON", {ParamType::U8, "1"}},
        {"ECALL_SIM_NUMBER", {ParamType::U8, "1"}},
        {"ECALL_SIM_PROFILE_NUMBER", {ParamType::U8, "1"}},
        {"EGTS_ECALL_CRASH_SIGNAL_INTERNAL", {ParamType::U8, "1"}},
        {"EGTS_ECALL_CRASH_SIGNAL_EXTERNAL", {ParamType::U8, "0"}},
        {"ECALL_CRASH_GYRO_ENABLE", {ParamType::U8, "0"}},
        {"EGTS_ECALL_NO_AUTOMATIC_TRIGGERING", {ParamType::U8, "0"}},
        {"EGTS_ECALL_AUTO_CAN_CANCEL", {ParamType::U8, "0"}},
        {"EGTS_ECALL_MANUAL_CAN_CANCEL", {ParamType::U8, "1"}},
        {"ECALL_MSD_VERSION", {ParamType::U8, "2"}},
        {"ECALL_TEST_ON", {ParamType::U8, "0"}},
        {"EGTS_VEHICLE_VIN", {ParamType::Text, "", 19}},
        {"ECALL_NUMBER", {ParamType::Text, "112", 17}},
        {"EGTS_ECALL_TEST_NUMBER", {ParamType::Text, "+70000000000", 17}},
        {"EGTS_ECALL_SMS_FALLBACK_NUMBER", {ParamType::Text, "+70000000000", 17}},
        {"EGTS_GPRS_APN", {ParamType::Apn, "\"era\",\"\",\"\"", 31}},
        {"EGTS_GNSS_DATUM", {ParamType::U8, "0"}},
        {"EGTS_GNSS_NMEA_SENTENCE", {ParamType::U8, "0"}},
        {"EGTS_GNSS_SEARCH_MODE", {ParamType::U16, "19"}},
        {"EGTS_GNSS_EASY_MODE", {ParamType::U8, "0"}},
        {"EGTS_GNSS_OPTIONS", {ParamType::U8, "0"}},
        {"TRACKER_SERVER_ADDRESS", {ParamType::Text, "", 23}},
        {"TRACKER_FIX_INTERVAL", {ParamType::U16, "60"}},
        {"TRACKER_SEND_INTERVAL", {ParamType::U16, "0"}},
        {"TRACKER_SLEEP_INTERVAL", {ParamType::U16, "180"}},
        {"TRACKER_DEEP_SLEEP_INTERVAL", {ParamType::U16, "3"}},
        {"TRACKER_MIN_SPEED", {ParamType::U16, "5"}},
        {"TRACKER_SPEED_TRESHOLD", {ParamType::U16, "5"}},
        {"TRACKER_DIRECTION_TRESHOLD", {ParamType::U16, "20"}},
        {"TRACKER_DISTANCE_TRESHOLD", {ParamType::U16, "500"}},
        {"TRACKER_SMS_ALARM_MASK", {ParamType::U16, "0"}},
        {"TRACKER_LOG_MODE", {ParamType::U8, "0"}},
        {"TRACKER_ON", {ParamType::U8, "0"}},
        {"TRACKER_SIM_NUMBER", {ParamType::U8, "2"}},
        {"TRACKER_SIM_PROFILE_NUMBER", {ParamType::U8, "1"}},
        {"ROAMING_ON", {ParamType::U8, "0"}},
        {"TRACKER_SIM_PIN", {ParamType::U32, "0"}},
        {"TRACKER_GPRS_APN", {ParamType::Apn, "\"\",\"\",\"\"", 31}},
        {"EGTS_FLEET_ON", {ParamType::U8, "0"}},
        {"EGTS_FLEET_POS_USE_ALT", {ParamType::U8, "1"}},
        {"EGTS_FLEET_IGN_ON_PERIOD", {ParamType::U32, "60"}},
        {"EGTS_FLEET_IGN_OFF_PERIOD", {ParamType::U32, "300"}},
        {"EGTS_FLEET_EM_MON_PERIOD", {ParamType::U32, "10"}},
        {"EGTS_FLEET_COURSE_TRESHOLD", {ParamType::U32, "20"}},
        {"EGTS_FLEET_DIST_TRESHOLD", {ParamType::U32, "10"}},
        {"EGTS_FLEET_EXT_POS_DATA_FLAGS", {ParamType::U32, "255"}},
        {"EGTS_FLEET_SR_MASK", {ParamType::U32, "255"}},
        {"EGTS_FLEET_DIN_MASK", {ParamType::U32, "1"}},
        {"EGTS_FLEET_AIN_MASK", {ParamType::U32, "15"}},
        {"EGTS_FLEET_CIN_MASK", {ParamType::U32, "0"}},
        {"EGTS_FLEET_LIN_MASK", {ParamType::U32, "0"}},
        {"EGTS_FLEET_USE_ABS_SENS_DATA", {ParamType::U32, "0"}},
        {"TRACKER_ACCEL_TRESHOLD", {ParamType::U32, "16"}},
        {"TRACKER_ACCEL_DURATION", {ParamType::U32, "5"}},
        {"TRACKER_ACCEL_TRESHOLD_2", {ParamType::U32, "16"}},
        {"TRACKER_ACCEL_DURATION_2", {ParamType::U32, "5"}},
        {"TRACKER_ACCEL_TRESHOLD_3", {ParamType::U32, "16"}},
        {"TRACKER_ACCEL_DURATION_3", {ParamType::U32, "5"}},
        {"TRACKER_AUTORIZED_PHONE1", {ParamType::Text, "", 15}},
        {"TRACKER_AUTORIZED_PHONE2", {ParamType::Text, "", 15}},
        {"TRACKER_AUTORIZED_PHONE3", {ParamType::Text, "", 15}},
        {"TRACKER_AUTORIZED_PHONE4", {ParamType::Text, "", 15}},
        {"TRACKER_ALARM_PHONE", {ParamType::Text, "", 15}},
        {"RESET_ATTEMPTS", {ParamType::U16, "5"}},
        {"ACCL_CAL_X", {ParamType::I32, "0"}},
        {"ACCL_CAL_Y", {ParamType::I32, "0"}},
        {"ACCL_CAL_Z", {ParamType::I32, "0"}},
        {"EGTS_UNIT_SERIAL_NUMBER", {ParamType::U64, "123456", 0, true}},
        {"EGTS_UNIT_VENDOR_ID", {ParamType::U16, "1", 0, true}},
        {"EGTS_UNIT_HW_VERSION", {ParamType::Version16, "1.2", 0, true}},
        {"EGTS_UNIT_SW_VERSION", {ParamType::Version32, "1.2.345", 0, true}},
        {"EGTS_UNIT_IMEI", {ParamType::Text, "356938035643809", 15, true}},
    };
}

const std::string* ConfigStore::Value(std::string_view name) const {
    // Only live is searched, so a value kept by "psave" but changed since shows its new text. The
    // pointer refers to the entry inside live, so it should be read before live changes again.
    const auto it = live.find(name);
    return it != live.end() ? &it->second.value : nullptr;
}

namespace {

bool UnsignedWithin(std::string_view text, std::uint64_t max) {
    // ParseDecimal takes digits only, so "+5", " 5" and "" are all refused here, and "256" fails a
    // limit of 255.
    const auto number = ParseDecimal(text);
    return number && *number <= max;
}

bool SignedWithin32(std::string_view text) {
    // One leading "-" is allowed, and the magnitude limit grows by one when it is present, so the
    // range is -2147483648..2147483647. "-" alone leaves empty text and is refused, "--5" is
    // refused, and "-0" is taken.
    const bool negative = !text.empty() && text.front() == '-';
    const auto number = ParseDecimal(negative ? text.substr(1) : text);
    return number && *number <= (negative ? 2147483648u : 2147483647u);
}

// "a.b" (parts 2) or "a.b.c" (parts 3): a and b 0..255, c 0..65535.
bool VersionOf(std::string_view text, int parts) {
    for (int i = 0; i < parts; ++i) {
        const auto dot = i + 1 < parts ? text.find('.') : std::string_view::npos;
        if (i + 1 < parts && dot == std::string_view::npos)
            return false;
        // Only the third part may reach 65535: "1.2.345" passes, while "1.256" fails on its second
        // part.
        if (!UnsignedWithin(text.substr(0, dot), i == 2 ? 65535 : 255))
            return false;
        // The text is emptied only after the last part, whose dot is always npos.
        text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    }
    return true;
}

// Three double-quoted parts separated by commas, each at most `max` bytes.
bool ApnOf(std::string_view text, std::size_t max) {
    for (int part = 0; part < 3; ++part) {
        // Each part opens with a quote and closes at the next one, so no part can hold a quote.
        if (text.empty() || text.front() != '"')
            return false;
        const auto close = text.find('"', 1);
        // close - 1 is the part's length: in "\"era\",\"\",\"\"" the first close is at 4, giving
        // 3, which is within a limit of 31.
        if (close == std::string_view::npos || close - 1 > max)
            return false;
        text.remove_prefix(close + 1);
        if (part < 2) {
            if (text.empty() || text.front() != ',')
                return false;
            text.remove_prefix(1);
        }
    }
    // Nothing may follow the third part, so a trailing comma or blank makes the value fail.
    return text.empty();
}

}  // namespace

bool AcceptsValue(const ConfigParam& param, std::string_view text) {
    switch (param.type) {
        case ParamType::U8:
            return UnsignedWithin(text, 255);
        case ParamType::U16:
            return UnsignedWithin(text, 65535);
        case ParamType::U32:
            return UnsignedWithin(text, std::numeric_limits<std::uint32_t>::max());
        case ParamType::U64:
            // ParseDecimal already refuses anything above 2^64 - 1, so every decimal it parses
            // passes this check.
            return UnsignedWithin(text, std::numeric_limits<std::uint64_t>::max());
        case ParamType::I32:
            return SignedWithin32(text);
        case ParamType::Text:
            // The length is counted in bytes and the content is not checked, so an empty value
            // always passes.
            return text.size() <= param.maxLength;
        case ParamType::Apn:
            return ApnOf(text, param.maxLength);
        case ParamType::Version16:
            return VersionOf(text, 2);
        case ParamType::Version32:
            return VersionOf(text, 3);
    }
    // This line is reached only when type holds a value that is none of the enumerators, and such
    // a value is refused.
    return false;
}

}  // namespace kvxemu
