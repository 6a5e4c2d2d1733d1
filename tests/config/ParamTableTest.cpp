// The built-in defaults and the parameter table, against a fixture written out field by field:
// each field's parameter name and default, reached directly in the record rather than through
// the table, so that a slip in the table (a wrong default, a name tied to the wrong field, a
// field left out) shows here.
#include <gtest/gtest.h>

#include <QString>
#include <cstring>
#include <set>
#include <string>
#include <variant>

#include "config/ConfigValues.h"
#include "config/ParamTable.h"

namespace {

using kvx::TConfigData;

// A telematics server: an IPv4 address, a colon and a decimal port; the test number: "+" and
// digits. The fixture does not fix their values, only their forms.
const std::string kSiteEndpoint = "<site endpoint>";
// The fixture uses these as markers instead of literal defaults. Any row holding one is checked
// for its form, not for an exact value.
const std::string kSiteNumber = "<site number>";

using Expected = std::variant<qint64, std::string>;

// One record field. `actual` reads its value from a record for comparison, and `address` gives
// where it lives, to match against the table's reference.
struct FieldCase {
    const char* field;
    // "" means the row can only be reached through FindField.
    const char* name;  // "" when no parameter carries the field
    Expected expected;
    Expected (*actual)(const TConfigData&);
    const void* (*address)(const TConfigData&);
};

// Every number is widened to qint64, so fields of any width and signedness compare against one
// variant alternative.
template <class T>
Expected ValueOf(const T& number) {
    return static_cast<qint64>(number);
}
// Reads up to the first NUL or all N bytes, whichever comes first, so a field filled to the end
// yields N characters.
template <std::size_t N>
Expected ValueOf(const kvx::TCharArray<N>& text) {
    return std::string(reinterpret_cast<const char*>(text.data()),
                       strnlen(reinterpret_cast<const char*>(text.data()), N));
}

// `#path` turns the member path into the field text. For example, tracker.fix_interval becomes
// "tracker.fix_interval", which must equal the table row's field. The capture-free lambdas convert
// to the plain function pointers in FieldCase.
#define NUMBER(path, name, value)                                                          \
    FieldCase {                                                                            \
#path, name, Expected(qint64{value}),                                              \
            [](const TConfigData&                                                          \
                   c) { return ValueOf(c.path); }, [](const TConfigData& c)                \
                                                        -> const void* { return &c.path; } \
    }
// Like NUMBER, but the address is the array's data pointer. This matches what AddressOf returns
// for a text field's span.
#define TEXT(path, name, value)                                                                  \
    FieldCase {                                                                                  \
#path, name, Expected(std::string(value)),                                               \
            [](const TConfigData&                                                                \
                   c) { return ValueOf(c.path); }, [](const TConfigData& c)                      \
                                                        -> const void* { return c.path.data(); } \
    }

// Built once on first use. Its order and length must equal ParamTable's, since the test pairs rows
// by index. Four rows have no name: ecall_gsm_flags and tracker's fw_upd_sim_number,
// fw_upd_sim_profile_number and log_flags.
const std::vector<FieldCase>& Fixture() {
    static const std::vector<FieldCase> cases = {
        NUMBER(vehicle_type, "EGTS_VEHICLE_TYPE", 0),
        NUMBER(vehicle_propulsion_storage_type, "EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", 0),
        NUMBER(sim_pin, "EGTS_SIM_PIN", 0),
        NUMBER(al_ack_period, "EGTS_ECALL_AL_ACK_PERIOD", 5000),
        NUMBER(invitation_signal_duration, "EGTS_ECALL_INVITATION_SIGNAL_DURATION", 4000),
        NUMBER(asi15_treshold, "EGTS_ASI15_TRESHOLD", 1400),
        NUMBER(sos_button_time, "EGTS_ECALL_SOS_BUTTON_TIME", 200),
        NUMBER(ecall_ccft, "EGTS_ECALL_CCFT", 60),
        NUMBER(send_msg_period, "EGTS_ECALL_SEND_MSG_PERIOD", 5000),
        NUMBER(msd_max_transmission_time, "EGTS_ECALL_MSD_MAX_TRANSMISSION_TIME", 20),
        NUMBER(nad_min_registration_period, "EGTS_ECALL_NAD_MIN_REGISTRATION_PERIOD", 0),
        NUMBER(nad_deregistration_timer, "EGTS_ECALL_NAD_DEREGISTRATION_TIMER", 120),
        NUMBER(ecall_dial_duration, "EGTS_ECALL_DIAL_DURATION", 5),
        NUMBER(ecall_auto_dial_attempts, "EGTS_ECALL_AUTO_DIAL_ATTEMPTS", 10),
        NUMBER(ecall_manual_dial_attempts, "EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", 10),
        NUMBER(call_auto_answer_time, "CALL_AUTO_ANSWER_TIME", 20),
        NUMBER(ignition_off_follow_up_time1, "IGNITION_OFF_FOLLOW_UP_TIME1", 120),
        NUMBER(ignition_off_follow_up_time2, "IGNITION_OFF_FOLLOW_UP_TIME2", 240),
        NUMBER(crash_record_time, "EGTS_CRASH_RECORD_TIME", 250),
        NUMBER(crash_record_resolution, "EGTS_CRASH_RECORD_RESOLUTION", 1),
        NUMBER(crash_pre_record_time, "EGTS_CRASH_PRE_RECORD_TIME", 3500),
        NUMBER(crash_pre_record_resolution, "EGTS_CRASH_PRE_RECORD_RESOLUTION", 5),
        NUMBER(track_record_time, "EGTS_TRACK_RECORD_TIME", 10),
        NUMBER(track_pre_record_time, "EGTS_TRACK_PRE_RECORD_TIME", 20),
        NUMBER(track_record_resolution, "EGTS_TRACK_RECORD_RESOLUTION", 10),
        NUMBER(radio_mute_delay, "EGTS_RADIO_MUTE_DELAY", 0),
        NUMBER(radio_unmute_delay, "EGTS_RADIO_UNMUTE_DELAY", 0),
        NUMBER(int_mem_transmit_interval, "EGTS_INT_MEM_TRANSMIT_INTERVAL", 60),
        NUMBER(int_mem_transmit_attempts, "EGTS_INT_MEM_TRANSMIT_ATTEMPTS", 10),
        NUMBER(post_test_registration_time, "EGTS_POST_TEST_REGISTRATION_TIME", 120),
        NUMBER(gnss_power_off_time, "EGTS_GNSS_POWER_OFF_TIME", 500),
        NUMBER(gnss_data_rate, "EGTS_GNSS_DATA_RATE", 1),
        NUMBER(gnss_min_elevation, "EGTS_GNSS_MIN_ELEVATION", 5),
        NUMBER(rs485_stop_bits, "EGTS_UNIT_RS485_STOP_BITS", 1),
        NUMBER(rs485_parity, "EGTS_UNIT_RS485_BAUD_PARITY", 0),
        NUMBER(rs485_baud_rate, "EGTS_UNIT_RS485_BAUD_RATE", 19200),
        NUMBER(unit_id, "EGTS_UNIT_ID", 0),
        NUMBER(unit_home_dispatcher_id, "EGTS_UNIT_HOME_DISPATCHER_ID", 0),
        NUMBER(unit_language_id, "EGTS_UNIT_LANGUAGE_ID", 95),
        NUMBER(service_auth_method, "EGTS_SERVICE_AUTH_METHOD", 1),
        NUMBER(server_check_in_period, "EGTS_SERVER_CHECK_IN_PERIOD", 30),
        NUMBER(server_check_in_attempts, "EGTS_SERVER_CHECK_IN_ATTEMPTS", 5),
        NUMBER(server_packet_tout, "EGTS_SERVER_PACKET_TOUT", 5),
        NUMBER(server_packet_retransmit_attempts, "EGTS_SERVER_PACKET_RETRANSMIT_ATTEMPTS", 3),
        NUMBER(unit_mic_level, "EGTS_UNIT_MIC_LEVEL", 6),
        NUMBER(unit_spk_level, "EGTS_UNIT_SPK_LEVEL", 6),
        NUMBER(era_to_emergency_call_auto_transition, "ERA_TO_EMERGENCY_CALL_AUTO_TRANSITION", 10),
        NUMBER(era_to_emergency_call_manual_transition, "ERA_TO_EMERGENCY_CALL_MANUAL_TRANSITION",
               20),
        NUMBER(era_to_emergency_call_transition_period, "ERA_TO_EMERGENCY_CALL_TRANSITION_PERIOD",
               1440),
        NUMBER(egts_selftest_interval, "EGTS_SELFTEST_INTERVAL", 0),
        NUMBER(unit_mount_position, "UNIT_MOUNT_POSITION", 1),
        NUMBER(unit_rollover_enable, "UNIT_ROLLOVER_ENABLE", 0),
        NUMBER(unit_rollover_angle, "UNIT_ROLLOVER_ANGLE", 45),
        NUMBER(unit_rollover_delay, "UNIT_ROLLOVER_DELAY", 500),
        NUMBER(test_registration_timeout, "EGTS_TEST_REGISTRATION_TIMEOUT", 5),
        NUMBER(test_registration_period, "EGTS_TEST_REGISTRATION_PERIOD", 5),
        NUMBER(test_mode_watchdog, "EGTS_TEST_MODE_WATCHDOG", 10),
        NUMBER(test_mode_end_distance, "EGTS_TEST_MODE_END_DISTANCE", 300),
        NUMBER(ready_profile, "EGTS_READY_PROFILE", 0),
        NUMBER(monitor_profile, "EGTS_MONITOR_PROFILE", 1),
        TEXT(connect_accident, "EGTS_CONNECT_ACCIDENT", ""),
        TEXT(server_address, "EGTS_SERVER_ADDRESS", kSiteEndpoint),
        TEXT(protocol_choice, "EGTS_PROTOCOL_CHOICE", ""),
        NUMBER(garage_mode_end_distance, "EGTS_GARAGE_MODE_END_DISTANCE", 300),
        NUMBER(garage_mode_pin, "EGTS_GARAGE_MODE_PIN", 0),
        NUMBER(ecall_mode_pin, "EGTS_ECALL_MODE_PIN", 0),
        NUMBER(ecall_on, "EGTS_ECALL_ON", 1),
        NUMBER(ecall_sim_number, "ECALL_SIM_NUMBER", 1),
        NUMBER(ecall_sim_profile_number, "ECALL_SIM_PROFILE_NUMBER", 1),
        NUMBER(ecall_crash_signal_internal, "EGTS_ECALL_CRASH_SIGNAL_INTERNAL", 1),
        NUMBER(ecall_crash_signal_external, "EGTS_ECALL_CRASH_SIGNAL_EXTERNAL", 0),
        NUMBER(ecall_crash_gyro_enable, "ECALL_CRASH_GYRO_ENABLE", 0),
        NUMBER(ecall_no_automatic_triggering, "EGTS_ECALL_NO_AUTOMATIC_TRIGGERING", 0),
        NUMBER(ecall_auto_can_cancel, "EGTS_ECALL_AUTO_CAN_CANCEL", 0),
        NUMBER(ecall_manual_can_cancel, "EGTS_ECALL_MANUAL_CAN_CANCEL", 1),
        NUMBER(ecall_msd_version, "ECALL_MSD_VERSION", 2),
        NUMBER(ecall_test_on, "ECALL_TEST_ON", 0),
        NUMBER(ecall_gsm_flags, "", 0),
        TEXT(vehicle_vin, "EGTS_VEHICLE_VIN", ""),
        TEXT(ecall_number, "ECALL_NUMBER", "112"),
        TEXT(ecall_test_number, "EGTS_ECALL_TEST_NUMBER", kSiteNumber),
        TEXT(ecall_sms_fallback_number, "EGTS_ECALL_SMS_FALLBACK_NUMBER", kSiteNumber),
        TEXT(gprs_apn.apn, "EGTS_GPRS_APN", "era"),
        TEXT(gprs_apn.username, "EGTS_GPRS_APN_USERNAME", ""),
        TEXT(gprs_apn.password, "EGTS_GPRS_APN_PASSWORD", ""),
        NUMBER(gnss_datum, "EGTS_GNSS_DATUM", 0),
        NUMBER(gnss_nmea_sentence, "EGTS_GNSS_NMEA_SENTENCE", 0),
        NUMBER(gnss_search_mode, "EGTS_GNSS_SEARCH_MODE", 19),
        NUMBER(gnss_easy_mode, "EGTS_GNSS_EASY_MODE", 0),
        NUMBER(gnss_options, "EGTS_GNSS_OPTIONS", 0),
        TEXT(tracker.server_address, "TRACKER_SERVER_ADDRESS", ""),
        NUMBER(tracker.fix_interval, "TRACKER_FIX_INTERVAL", 60),
        NUMBER(tracker.send_interval, "TRACKER_SEND_INTERVAL", 0),
        NUMBER(tracker.sleep_interval, "TRACKER_SLEEP_INTERVAL", 180),
        NUMBER(tracker.deep_sleep_interval, "TRACKER_DEEP_SLEEP_INTERVAL", 3),
        NUMBER(tracker.min_speed, "TRACKER_MIN_SPEED", 5),
        NUMBER(tracker.speed_treshold, "TRACKER_SPEED_TRESHOLD", 5),
        NUMBER(tracker.direction_treshold, "TRACKER_DIRECTION_TRESHOLD", 20),
        NUMBER(tracker.distance_treshold, "TRACKER_DISTANCE_TRESHOLD", 500),
        NUMBER(tracker.sms_alarm_mask, "TRACKER_SMS_ALARM_MASK", 0),
        NUMBER(tracker.log_mode, "TRACKER_LOG_MODE", 0),
        NUMBER(tracker.tracker_on, "TRACKER_ON", 0),
        NUMBER(tracker.sim_number, "TRACKER_SIM_NUMBER", 2),
        NUMBER(tracker.sim_profile_number, "TRACKER_SIM_PROFILE_NUMBER", 1),
        NUMBER(tracker.roaming_on, "ROAMING_ON", 0),
        NUMBER(tracker.fw_upd_sim_number, "", 0),
        NUMBER(tracker.fw_upd_sim_profile_number, "", 0),
        NUMBER(tracker.log_flags, "", 0),
        NUMBER(tracker.sim_pin, "TRACKER_SIM_PIN", 0),
        TEXT(tracker.gprs_apn.apn, "TRACKER_GPRS_APN", ""),
        TEXT(tracker.gprs_apn.username, "TRACKER_GPRS_APN_USERNAME", ""),
        TEXT(tracker.gprs_apn.password, "TRACKER_GPRS_APN_PASSWORD", ""),
        NUMBER(tracker.fleet_on, "EGTS_FLEET_ON", 0),
        NUMBER(tracker.fleet_pos_use_alt, "EGTS_FLEET_POS_USE_ALT", 1),
        NUMBER(tracker.fleet_ign_on_period, "EGTS_FLEET_IGN_ON_PERIOD", 60),
        NUMBER(tracker.fleet_ign_off_period, "EGTS_FLEET_IGN_OFF_PERIOD", 300),
        NUMBER(tracker.fleet_em_mon_period, "EGTS_FLEET_EM_MON_PERIOD", 10),
        NUMBER(tracker.fleet_course_treshold, "EGTS_FLEET_COURSE_TRESHOLD", 20),
        NUMBER(tracker.fleet_dist_treshold, "EGTS_FLEET_DIST_TRESHOLD", 10),
        NUMBER(tracker.fleet_ext_pos_data_flags, "EGTS_FLEET_EXT_POS_DATA_FLAGS", 255),
        NUMBER(tracker.fleet_sr_mask, "EGTS_FLEET_SR_MASK", 255),
        NUMBER(tracker.fleet_din_mask, "EGTS_FLEET_DIN_MASK", 1),
        NUMBER(tracker.fleet_ain_mask, "EGTS_FLEET_AIN_MASK", 15),
        NUMBER(tracker.fleet_cin_mask, "EGTS_FLEET_CIN_MASK", 0),
        NUMBER(tracker.fleet_lin_mask, "EGTS_FLEET_LIN_MASK", 0),
        NUMBER(tracker.fleet_use_abs_sens_data, "EGTS_FLEET_USE_ABS_SENS_DATA", 0),
        NUMBER(tracker.accel_treshold_1, "TRACKER_ACCEL_TRESHOLD", 16),
        NUMBER(tracker.accel_duration_1, "TRACKER_ACCEL_DURATION", 5),
        NUMBER(tracker.accel_treshold_2, "TRACKER_ACCEL_TRESHOLD_2", 16),
        NUMBER(tracker.accel_duration_2, "TRACKER_ACCEL_DURATION_2", 5),
        NUMBER(tracker.accel_treshold_3, "TRACKER_ACCEL_TRESHOLD_3", 16),
        NUMBER(tracker.accel_duration_3, "TRACKER_ACCEL_DURATION_3", 5),
        TEXT(tracker.autorized_phone1, "TRACKER_AUTORIZED_PHONE1", ""),
        TEXT(tracker.autorized_phone2, "TRACKER_AUTORIZED_PHONE2", ""),
        TEXT(tracker.autorized_phone3, "TRACKER_AUTORIZED_PHONE3", ""),
        TEXT(tracker.autorized_phone4, "TRACKER_AUTORIZED_PHONE4", ""),
        TEXT(tracker.alarm_phone, "TRACKER_ALARM_PHONE", ""),
        NUMBER(Reset_Attempts, "RESET_ATTEMPTS", 5),
        NUMBER(Accl_Cal_X, "ACCL_CAL_X", 0),
        NUMBER(Accl_Cal_Y, "ACCL_CAL_Y", 0),
        NUMBER(Accl_Cal_Z, "ACCL_CAL_Z", 0),
        NUMBER(serial_number, "EGTS_UNIT_SERIAL_NUMBER", 0),
        NUMBER(unit_vendor_id, "EGTS_UNIT_VENDOR_ID", 0),
        NUMBER(unit_hw_version, "EGTS_UNIT_HW_VERSION", 0),
        NUMBER(unit_sw_version, "EGTS_UNIT_SW_VERSION", 0),
        TEXT(modem_imei, "EGTS_UNIT_IMEI", ""),
    };
    return cases;
}

#undef NUMBER
#undef TEXT

// A text field comes back as a span, so its data pointer is taken. Every other alternative is
// already a pointer to the field and is returned as it is.
const void* AddressOf(const kvx::TFieldRef& ref) {
    return std::visit(
        [](auto field) -> const void* {
            if constexpr (std::is_same_v<decltype(field), std::span<quint8>>)
                return field.data();
            else
                return field;
        },
        ref);
}

bool IsIpv4Endpoint(const std::string& s) {
    int a = 0, b = 0, c = 0, d = 0, port = 0, used = 0;
    return std::sscanf(s.c_str(), "%3d.%3d.%3d.%3d:%5d%n", &a, &b, &c, &d, &port, &used) == 5 &&
           used == static_cast<int>(s.size()) && a <= 255 && b <= 255 && c <= 255 && d <= 255 &&
           port > 0 && port <= 65535;
}

// The record is first filled with 0xA5, so any field that SetDefaultConfig leaves unset keeps a
// pattern that fails its check.
TEST(DefaultConfig, EveryFieldHoldsItsDefaultAndEveryNameItsField) {
    TConfigData config;
    std::memset(static_cast<void*>(&config), 0xA5, sizeof config);
    kvx::SetDefaultConfig(config);
    const auto table = kvx::ParamTable();
    // Must hold before the loop indexes both sequences with the same i.
    ASSERT_EQ(Fixture().size(), table.size());
    // FieldOf is called on a non-const copy, and the address it gives is compared with the
    // fixture's address of the same member in that same copy.
    TConfigData mutableConfig = config;
    for (std::size_t i = 0; i < Fixture().size(); ++i) {
        const FieldCase& c = Fixture()[i];
        SCOPED_TRACE(c.field);
        // The table lists the fields in the order of the record.
        EXPECT_EQ(table[i].field, c.field);
        // A named row is looked up by its name through FindParam. A nameless one is looked up by
        // its field path.
        const kvx::TParamRow* row =
            *c.name ? kvx::FindParam(QString::fromLatin1(c.name)) : kvx::FindField(c.field);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->field, c.field);
        EXPECT_EQ(row->name, c.name);
        // Equal addresses show the row is bound to exactly this member, not to a neighbour of the
        // same type.
        EXPECT_EQ(AddressOf(kvx::FieldOf(*row, mutableConfig)), c.address(mutableConfig));

        const Expected actual = c.actual(config);
        // For the endpoint marker, the default only has to be an IPv4 address with a port, at most
        // 23 characters long.
        if (std::holds_alternative<std::string>(c.expected) &&
            std::get<std::string>(c.expected) == kSiteEndpoint) {
            EXPECT_TRUE(IsIpv4Endpoint(std::get<std::string>(actual)));
            EXPECT_LE(std::get<std::string>(actual).size(), 23u);
        } else if (std::holds_alternative<std::string>(c.expected) &&
                   std::get<std::string>(c.expected) == kSiteNumber) {
            // Both number markers must hold the same text, "+" followed only by digits, between 2
            // and 17 characters long.
            const std::string number = std::get<std::string>(actual);
            // One number serves both fields.
            EXPECT_EQ(number, std::get<std::string>(ValueOf(config.ecall_test_number)));
            ASSERT_GE(number.size(), 2u);
            EXPECT_LE(number.size(), 17u);
            EXPECT_EQ(number[0], '+');
            // Searching from index 1 skips the leading '+'. npos means every later character is a
            // digit.
            EXPECT_EQ(number.find_first_not_of("0123456789", 1), std::string::npos);
        } else {
            EXPECT_EQ(actual, c.expected);
        }
    }
}

// Defaults applied over 0x5A garbage must give the same bytes as defaults applied over a zeroed
// record. This shows SetDefaultConfig writes every byte and reads nothing it was given.
TEST(DefaultConfig, LeavesNoStaleBytesAndDependsOnNothingOutside) {
    TConfigData dirty;
    std::memset(static_cast<void*>(&dirty), 0x5A, sizeof dirty);
    TConfigData clean{};
    kvx::SetDefaultConfig(dirty);
    kvx::SetDefaultConfig(clean);
    EXPECT_EQ(dirty, clean);
    // Bytes after a text's NUL are zero too, so whole records compare equal.
    EXPECT_EQ(dirty.gprs_apn.apn[3], 0);
    EXPECT_EQ(dirty.gprs_apn.apn[31], 0);
}

TEST(DefaultConfig, TheFewValuesOthersRelyOn) {
    TConfigData c;
    kvx::SetDefaultConfig(c);
    EXPECT_EQ(c.gnss_search_mode, 19);
    EXPECT_EQ(c.ecall_msd_version, 2);
    EXPECT_EQ(c.unit_mount_position, 1);
    EXPECT_EQ(kvx::CharArrayToStr(c.ecall_number), "112");
    EXPECT_EQ(kvx::CharArrayToStr(c.gprs_apn.apn), "era");
    EXPECT_EQ(c.serial_number, 0u);
    EXPECT_EQ(c.unit_vendor_id, 0);
    EXPECT_EQ(c.unit_hw_version, 0);
    EXPECT_EQ(c.unit_sw_version, 0u);
    EXPECT_EQ(kvx::CharArrayToStr(c.modem_imei), "");
    // The one default below its file range.
    EXPECT_EQ(c.tracker.fleet_dist_treshold, 10u);
    // The row's lower bound of 100 is above the default of 10 checked just before.
    EXPECT_EQ(kvx::FindParam(u"EGTS_FLEET_DIST_TRESHOLD")->min, 100);
}

// Named rows must not repeat. The bool results of OnUnit and InFiles add up as 0 or 1 per row.
TEST(ParamTable, NamesAreUniqueAndFoundInAnyCase) {
    std::set<std::string> names;
    int unitParams = 0;
    int fileParams = 0;
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        if (row.name.empty())
            continue;
        EXPECT_TRUE(names.insert(std::string(row.name)).second) << row.name;
        unitParams += row.OnUnit();
        fileParams += row.InFiles();
    }
    // The unit knows 138: the 136 that a read takes and the two dial-attempt counts, which are
    // written but never read back. Files carry 137.
    EXPECT_EQ(unitParams, 138);
    EXPECT_EQ(fileParams, 137);
    // The lookup ignores case.
    EXPECT_EQ(kvx::FindParam(u"egts_vehicle_vin")->field, "vehicle_vin");
    // The field's listed name is TRACKER_ACCEL_TRESHOLD, yet the name with a "_1" suffix also
    // finds it.
    EXPECT_EQ(kvx::FindParam(u"TRACKER_ACCEL_TRESHOLD_1")->field, "tracker.accel_treshold_1");
    EXPECT_EQ(kvx::FindParam(u"tracker_accel_duration_1")->field, "tracker.accel_duration_1");
    // A prefix of a name does not match. Only the whole name does.
    EXPECT_EQ(kvx::FindParam(u"EGTS_VEHICLE_VI"), nullptr);
    // The empty name finds nothing, even though nameless rows exist.
    EXPECT_EQ(kvx::FindParam(u""), nullptr);
    EXPECT_EQ(kvx::FindField("tracker.log_flags")->carrier, kvx::TParamCarrier::None);
}

// The variant index of the field reference must equal the row's kind, so the kind enum's order has
// to follow the reference's alternatives.
TEST(ParamTable, KindsAndSizesMatchTheFields) {
    TConfigData config{};
    for (const kvx::TParamRow& row : kvx::ParamTable()) {
        SCOPED_TRACE(std::string(row.field));
        const kvx::TFieldRef ref = kvx::FieldOf(row, config);
        const int index = static_cast<int>(ref.index());
        EXPECT_EQ(index, static_cast<int>(row.kind));
        if (row.IsText()) {
            // A text row's size must be the real array length. Under the Text file rule its max is
            // one less than that, leaving room for the terminator.
            EXPECT_EQ(static_cast<int>(std::get<std::span<quint8>>(ref).size()), row.textSize);
            if (row.fileRule == kvx::TFileRule::Text) {
                EXPECT_EQ(row.max, row.textSize - 1);
            }
        }
        if (row.fileRule == kvx::TFileRule::Range || row.fileRule == kvx::TFileRule::Flag) {
            EXPECT_LE(row.min, row.max);
        }
        // A row has no value form exactly when the unit does not carry it.
        EXPECT_EQ(row.form == kvx::TValueForm::None, !row.OnUnit());
    }
}

// SetNumber keeps only what fits the field. For example, 0x1FF stored into a byte field reads back
// 0xFF, while a signed field keeps -5.
TEST(ParamTable, NumbersAreCutToTheFieldsWidth) {
    TConfigData config{};
    const kvx::TParamRow& byte = *kvx::FindParam(u"UNIT_MOUNT_POSITION");
    kvx::SetNumber(byte, config, 0x1FF);
    EXPECT_EQ(config.unit_mount_position, 0xFF);
    EXPECT_EQ(kvx::NumberOf(byte, config), 0xFF);
    const kvx::TParamRow& signedRow = *kvx::FindParam(u"ACCL_CAL_Y");
    kvx::SetNumber(signedRow, config, -5);
    EXPECT_EQ(config.Accl_Cal_Y, -5);
    EXPECT_EQ(kvx::NumberOf(signedRow, config), -5);
    const kvx::TParamRow& text = *kvx::FindParam(u"ECALL_NUMBER");
    // On a text row SetNumber changes nothing numeric: NumberOf gives 0, and TextOf still gives
    // the field's 18 bytes.
    kvx::SetNumber(text, config, 7);
    EXPECT_EQ(kvx::NumberOf(text, config), 0);
    EXPECT_EQ(kvx::TextOf(text, config).size(), 18u);
    // TextOf on a numeric row gives an empty span.
    EXPECT_TRUE(kvx::TextOf(byte, config).empty());
}

}  // namespace
