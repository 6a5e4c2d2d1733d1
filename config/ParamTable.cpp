/*
 * Holds the one constant table of parameter rows and the lookups and accessors that work on it.
 * Each row gets its field through a captureless lambda made by KVX_FIELD, which turns one member
 * path into both the field's spelled name and a function that returns a pointer (numbers) or a
 * byte span (text arrays) into whichever TConfigData it is given. The Ref overloads decide which
 * alternative of TFieldRef a field becomes. FindParam and FindField scan the table from the top
 * and return the first match. NumberOf, SetNumber and TextOf dispatch on that variant alternative,
 * and SetDefaultConfig zeroes a record and then writes each row's default.
 */
#include "config/ParamTable.h"

#include <algorithm>
#include <array>

#include "config/ConfigValues.h"

namespace kvx {

namespace {

// Number overload: T is deduced from the member's type, e.g. quint16 for sos_button_time, and the
// result is a quint16* alternative of TFieldRef. Only the pointer types listed in TFieldRef
// convert, so a member of any other type (qint16, bool, double) would stop the table from
// compiling rather than be misread at run time.
template <class T>
constexpr TFieldRef Ref(T& field) {
    // The address of the member inside the record that was passed to the row's ref, so the pointer
    // is valid only while that record lives.
    return &field;
}
// Text overload: for a TCharArray<N> member, partial ordering prefers this template over the
// generic T&. A text field therefore becomes a span over its bytes and not a pointer to the array,
// which is the alternative TextOf, SetDefaultConfig and the text rows rely on.
template <std::size_t N>
constexpr TFieldRef Ref(TCharArray<N>& field) {
    // The span covers the whole array, so its size is the field's full byte count, terminator room
    // included.
    return std::span<quint8>(field);
}

// The field's name as written here and the way to reach it, from one spelling.
#define KVX_FIELD(path) #path, [](TConfigData & c) { return Ref(c.path); }

using K = TFieldKind;
using C = TParamCarrier;
using R = TFileRule;
using F = TValueForm;
using RR = TReadRule;

// field, parameter, file alias, kind, text size, carrier, default number, default text,
// file rule, min, max, unit form, read rule
// clang-format off
constexpr std::array kTable = std::to_array<TParamRow>({
    {KVX_FIELD(vehicle_type), "EGTS_VEHICLE_TYPE", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 15, F::U32, RR::File},
    {KVX_FIELD(vehicle_propulsion_storage_type), "EGTS_VEHICLE_PROPULSION_STORAGE_TYPE", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::ClearBit31, 0, 0, F::U32, RR::File},
    {KVX_FIELD(sim_pin), "EGTS_SIM_PIN", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::SimPin, 0, 1999999999, F::U32, RR::File},
    {KVX_FIELD(al_ack_period), "EGTS_ECALL_AL_ACK_PERIOD", {}, K::U32, 0, C::UnitAndFile, 5000, {}, R::Range, 5000, 255000, F::U32, RR::File},
    {KVX_FIELD(invitation_signal_duration), "EGTS_ECALL_INVITATION_SIGNAL_DURATION", {}, K::U32, 0, C::UnitAndFile, 4000, {}, R::Range, 2000, 255000, F::U32, RR::File},
    {KVX_FIELD(asi15_treshold), "EGTS_ASI15_TRESHOLD", {}, K::U16, 0, C::UnitAndFile, 1400, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(sos_button_time), "EGTS_ECALL_SOS_BUTTON_TIME", {}, K::U16, 0, C::UnitAndFile, 200, {}, R::Range, 1, 30000, F::U16, RR::File},
    {KVX_FIELD(ecall_ccft), "EGTS_ECALL_CCFT", {}, K::U16, 0, C::UnitAndFile, 60, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(send_msg_period), "EGTS_ECALL_SEND_MSG_PERIOD", {}, K::U16, 0, C::UnitAndFile, 5000, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(msd_max_transmission_time), "EGTS_ECALL_MSD_MAX_TRANSMISSION_TIME", {}, K::U16, 0, C::UnitAndFile, 20, {}, R::Range, 20, 255, F::U16, RR::File},
    {KVX_FIELD(nad_min_registration_period), "EGTS_ECALL_NAD_MIN_REGISTRATION_PERIOD", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(nad_deregistration_timer), "EGTS_ECALL_NAD_DEREGISTRATION_TIMER", {}, K::U16, 0, C::UnitAndFile, 120, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(ecall_dial_duration), "EGTS_ECALL_DIAL_DURATION", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(ecall_auto_dial_attempts), "EGTS_ECALL_AUTO_DIAL_ATTEMPTS", {}, K::U8, 0, C::UnitAndFile, 10, {}, R::Range, 1, 200, F::U8, RR::File},
    {KVX_FIELD(ecall_manual_dial_attempts), "EGTS_ECALL_MANUAL_DIAL_ATTEMPTS", {}, K::U8, 0, C::UnitAndFile, 10, {}, R::Range, 1, 200, F::U8, RR::File},
    {KVX_FIELD(call_auto_answer_time), "CALL_AUTO_ANSWER_TIME", {}, K::U16, 0, C::UnitAndFile, 20, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(ignition_off_follow_up_time1), "IGNITION_OFF_FOLLOW_UP_TIME1", {}, K::U16, 0, C::UnitAndFile, 120, {}, R::Range, 1, 5000, F::U16, RR::File},
    {KVX_FIELD(ignition_off_follow_up_time2), "IGNITION_OFF_FOLLOW_UP_TIME2", {}, K::U16, 0, C::UnitAndFile, 240, {}, R::Range, 1, 5000, F::U16, RR::File},
    {KVX_FIELD(crash_record_time), "EGTS_CRASH_RECORD_TIME", {}, K::U16, 0, C::UnitAndFile, 250, {}, R::Range, 0, 250, F::U16, RR::File},
    {KVX_FIELD(crash_record_resolution), "EGTS_CRASH_RECORD_RESOLUTION", {}, K::U16, 0, C::UnitAndFile, 1, {}, R::Range, 1, 5, F::U16, RR::File},
    {KVX_FIELD(crash_pre_record_time), "EGTS_CRASH_PRE_RECORD_TIME", {}, K::U16, 0, C::UnitAndFile, 3500, {}, R::Range, 0, 20000, F::U16, RR::File},
    {KVX_FIELD(crash_pre_record_resolution), "EGTS_CRASH_PRE_RECORD_RESOLUTION", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 5, 100, F::U16, RR::File},
    {KVX_FIELD(track_record_time), "EGTS_TRACK_RECORD_TIME", {}, K::U16, 0, C::UnitAndFile, 10, {}, R::Range, 0, 180, F::U16, RR::File},
    {KVX_FIELD(track_pre_record_time), "EGTS_TRACK_PRE_RECORD_TIME", {}, K::U16, 0, C::UnitAndFile, 20, {}, R::Range, 0, 600, F::U16, RR::File},
    {KVX_FIELD(track_record_resolution), "EGTS_TRACK_RECORD_RESOLUTION", {}, K::U16, 0, C::UnitAndFile, 10, {}, R::Range, 1, 30, F::U16, RR::File},
    {KVX_FIELD(radio_mute_delay), "EGTS_RADIO_MUTE_DELAY", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 2000, F::U16, RR::File},
    {KVX_FIELD(radio_unmute_delay), "EGTS_RADIO_UNMUTE_DELAY", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 2000, F::U16, RR::File},
    {KVX_FIELD(int_mem_transmit_interval), "EGTS_INT_MEM_TRANSMIT_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 60, {}, R::Range, 1, 14400, F::U16, RR::File},
    {KVX_FIELD(int_mem_transmit_attempts), "EGTS_INT_MEM_TRANSMIT_ATTEMPTS", {}, K::U16, 0, C::UnitAndFile, 10, {}, R::Range, 0, 100, F::U16, RR::File},
    {KVX_FIELD(post_test_registration_time), "EGTS_POST_TEST_REGISTRATION_TIME", {}, K::U16, 0, C::UnitAndFile, 120, {}, R::Range, 0, 2000, F::U16, RR::File},
    {KVX_FIELD(gnss_power_off_time), "EGTS_GNSS_POWER_OFF_TIME", {}, K::U32, 0, C::UnitAndFile, 500, {}, R::Range, 0, 60000000, F::U32, RR::File},
    {KVX_FIELD(gnss_data_rate), "EGTS_GNSS_DATA_RATE", {}, K::U16, 0, C::UnitAndFile, 1, {}, R::GnssRate, 1, 10, F::U16, RR::File},
    {KVX_FIELD(gnss_min_elevation), "EGTS_GNSS_MIN_ELEVATION", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 5, 15, F::U16, RR::File},
    {KVX_FIELD(rs485_stop_bits), "EGTS_UNIT_RS485_STOP_BITS", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Range, 1, 2, F::U8, RR::File},
    {KVX_FIELD(rs485_parity), "EGTS_UNIT_RS485_BAUD_PARITY", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Range, 0, 2, F::U8, RR::File},
    {KVX_FIELD(rs485_baud_rate), "EGTS_UNIT_RS485_BAUD_RATE", {}, K::U32, 0, C::UnitAndFile, 19200, {}, R::Range, 1200, 1000000, F::U32, RR::File},
    {KVX_FIELD(unit_id), "EGTS_UNIT_ID", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 4294967295, F::U32, RR::File},
    {KVX_FIELD(unit_home_dispatcher_id), "EGTS_UNIT_HOME_DISPATCHER_ID", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 2, F::U16, RR::File},
    {KVX_FIELD(unit_language_id), "EGTS_UNIT_LANGUAGE_ID", {}, K::U16, 0, C::UnitAndFile, 95, {}, R::Range, 0, 255, F::U16, RR::File},
    {KVX_FIELD(service_auth_method), "EGTS_SERVICE_AUTH_METHOD", {}, K::U16, 0, C::UnitAndFile, 1, {}, R::Range, 0, 1, F::U16, RR::File},
    {KVX_FIELD(server_check_in_period), "EGTS_SERVER_CHECK_IN_PERIOD", {}, K::U16, 0, C::UnitAndFile, 30, {}, R::Range, 0, 50000, F::U16, RR::File},
    {KVX_FIELD(server_check_in_attempts), "EGTS_SERVER_CHECK_IN_ATTEMPTS", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 0, 255, F::U16, RR::File},
    {KVX_FIELD(server_packet_tout), "EGTS_SERVER_PACKET_TOUT", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 0, 255, F::U16, RR::File},
    {KVX_FIELD(server_packet_retransmit_attempts), "EGTS_SERVER_PACKET_RETRANSMIT_ATTEMPTS", {}, K::U16, 0, C::UnitAndFile, 3, {}, R::Range, 0, 255, F::U16, RR::File},
    {KVX_FIELD(unit_mic_level), "EGTS_UNIT_MIC_LEVEL", {}, K::U16, 0, C::UnitAndFile, 6, {}, R::Range, 0, 10, F::U16, RR::File},
    {KVX_FIELD(unit_spk_level), "EGTS_UNIT_SPK_LEVEL", {}, K::U16, 0, C::UnitAndFile, 6, {}, R::Range, 0, 10, F::U16, RR::File},
    {KVX_FIELD(era_to_emergency_call_auto_transition), "ERA_TO_EMERGENCY_CALL_AUTO_TRANSITION", {}, K::U8, 0, C::UnitAndFile, 10, {}, R::Range, 0, 255, F::U8, RR::File},
    {KVX_FIELD(era_to_emergency_call_manual_transition), "ERA_TO_EMERGENCY_CALL_MANUAL_TRANSITION", {}, K::U8, 0, C::UnitAndFile, 20, {}, R::Range, 0, 255, F::U8, RR::File},
    {KVX_FIELD(era_to_emergency_call_transition_period), "ERA_TO_EMERGENCY_CALL_TRANSITION_PERIOD", {}, K::U16, 0, C::UnitAndFile, 1440, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(egts_selftest_interval), "EGTS_SELFTEST_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(unit_mount_position), "UNIT_MOUNT_POSITION", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Range, 0, 23, F::U8, RR::File},
    {KVX_FIELD(unit_rollover_enable), "UNIT_ROLLOVER_ENABLE", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(unit_rollover_angle), "UNIT_ROLLOVER_ANGLE", {}, K::U16, 0, C::UnitAndFile, 45, {}, R::Range, 20, 180, F::U16, RR::File},
    {KVX_FIELD(unit_rollover_delay), "UNIT_ROLLOVER_DELAY", {}, K::U16, 0, C::UnitAndFile, 500, {}, R::Range, 500, 10000, F::U16, RR::File},
    {KVX_FIELD(test_registration_timeout), "EGTS_TEST_REGISTRATION_TIMEOUT", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 1, 2000, F::U16, RR::File},
    {KVX_FIELD(test_registration_period), "EGTS_TEST_REGISTRATION_PERIOD", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(test_mode_watchdog), "EGTS_TEST_MODE_WATCHDOG", {}, K::U16, 0, C::UnitAndFile, 10, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(test_mode_end_distance), "EGTS_TEST_MODE_END_DISTANCE", {}, K::U16, 0, C::UnitAndFile, 300, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(ready_profile), "EGTS_READY_PROFILE", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(monitor_profile), "EGTS_MONITOR_PROFILE", {}, K::U16, 0, C::UnitAndFile, 1, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(connect_accident), "EGTS_CONNECT_ACCIDENT", {}, K::Text, 24, C::UnitAndFile, 0, "", R::Text, 0, 23, F::Str, RR::File},
    {KVX_FIELD(server_address), "EGTS_SERVER_ADDRESS", {}, K::Text, 24, C::UnitAndFile, 0, kSiteServerAddress, R::Text, 0, 23, F::Str, RR::File},
    {KVX_FIELD(protocol_choice), "EGTS_PROTOCOL_CHOICE", {}, K::Text, 28, C::UnitAndFile, 0, "", R::Text, 0, 27, F::Str, RR::File},
    {KVX_FIELD(garage_mode_end_distance), "EGTS_GARAGE_MODE_END_DISTANCE", {}, K::U16, 0, C::UnitAndFile, 300, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(garage_mode_pin), "EGTS_GARAGE_MODE_PIN", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Range, 0, 8, F::U8, RR::File},
    {KVX_FIELD(ecall_mode_pin), "EGTS_ECALL_MODE_PIN", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Range, 0, 8, F::U8, RR::File},
    {KVX_FIELD(ecall_on), "EGTS_ECALL_ON", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_sim_number), "ECALL_SIM_NUMBER", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Range, 1, 2, F::U8, RR::File},
    {KVX_FIELD(ecall_sim_profile_number), "ECALL_SIM_PROFILE_NUMBER", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Range, 1, 4, F::U8, RR::File},
    {KVX_FIELD(ecall_crash_signal_internal), "EGTS_ECALL_CRASH_SIGNAL_INTERNAL", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_crash_signal_external), "EGTS_ECALL_CRASH_SIGNAL_EXTERNAL", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_crash_gyro_enable), "ECALL_CRASH_GYRO_ENABLE", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_no_automatic_triggering), "EGTS_ECALL_NO_AUTOMATIC_TRIGGERING", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_auto_can_cancel), "EGTS_ECALL_AUTO_CAN_CANCEL", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_manual_can_cancel), "EGTS_ECALL_MANUAL_CAN_CANCEL", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_msd_version), "ECALL_MSD_VERSION", {}, K::U8, 0, C::UnitAndFile, 2, {}, R::Range, 0, 2, F::U8, RR::File},
    {KVX_FIELD(ecall_test_on), "ECALL_TEST_ON", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(ecall_gsm_flags), {}, {}, K::U8, 0, C::None, 0, {}, R::None, 0, 0, F::None, RR::AsRead},
    {KVX_FIELD(vehicle_vin), "EGTS_VEHICLE_VIN", {}, K::Text, 20, C::UnitAndFile, 0, "", R::Vin, 0, 17, F::Str, RR::Vin},
    {KVX_FIELD(ecall_number), "ECALL_NUMBER", {}, K::Text, 18, C::UnitAndFile, 0, "112", R::Text, 0, 17, F::Str, RR::File},
    {KVX_FIELD(ecall_test_number), "EGTS_ECALL_TEST_NUMBER", {}, K::Text, 18, C::UnitAndFile, 0, kSiteTelephoneNumber, R::Text, 0, 17, F::Str, RR::File},
    {KVX_FIELD(ecall_sms_fallback_number), "EGTS_ECALL_SMS_FALLBACK_NUMBER", {}, K::Text, 18, C::UnitAndFile, 0, kSiteTelephoneNumber, R::Text, 0, 17, F::Str, RR::File},
    {KVX_FIELD(gprs_apn.apn), "EGTS_GPRS_APN", {}, K::Text, 32, C::UnitAndFile, 0, "era", R::Text, 0, 31, F::APN, RR::File},
    {KVX_FIELD(gprs_apn.username), "EGTS_GPRS_APN_USERNAME", {}, K::Text, 32, C::FileOnly, 0, "", R::Text, 0, 31, F::None, RR::AsRead},
    {KVX_FIELD(gprs_apn.password), "EGTS_GPRS_APN_PASSWORD", {}, K::Text, 32, C::FileOnly, 0, "", R::Text, 0, 31, F::None, RR::AsRead},
    {KVX_FIELD(gnss_datum), "EGTS_GNSS_DATUM", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::SignedRange, 0, 2, F::U8, RR::File},
    {KVX_FIELD(gnss_nmea_sentence), "EGTS_GNSS_NMEA_SENTENCE", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::LowBits, 0, 255, F::U8, RR::AsRead},
    {KVX_FIELD(gnss_search_mode), "EGTS_GNSS_SEARCH_MODE", {}, K::U16, 0, C::UnitAndFile, 19, {}, R::LowBits, 0, 65535, F::U16, RR::AsRead},
    {KVX_FIELD(gnss_easy_mode), "EGTS_GNSS_EASY_MODE", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::LowBits, 0, 255, F::U8, RR::AsRead},
    {KVX_FIELD(gnss_options), "EGTS_GNSS_OPTIONS", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::LowBits, 0, 255, F::U8, RR::AsRead},
    {KVX_FIELD(tracker.server_address), "TRACKER_SERVER_ADDRESS", {}, K::Text, 24, C::UnitAndFile, 0, "", R::Text, 0, 23, F::Str, RR::File},
    {KVX_FIELD(tracker.fix_interval), "TRACKER_FIX_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 60, {}, R::Range, 10, 3600, F::U16, RR::File},
    {KVX_FIELD(tracker.send_interval), "TRACKER_SEND_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(tracker.sleep_interval), "TRACKER_SLEEP_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 180, {}, R::Range, 120, 3600, F::U16, RR::File},
    {KVX_FIELD(tracker.deep_sleep_interval), "TRACKER_DEEP_SLEEP_INTERVAL", {}, K::U16, 0, C::UnitAndFile, 3, {}, R::Range, 1, 30, F::U16, RR::File},
    {KVX_FIELD(tracker.min_speed), "TRACKER_MIN_SPEED", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 2, 10, F::U16, RR::File},
    {KVX_FIELD(tracker.speed_treshold), "TRACKER_SPEED_TRESHOLD", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::Range, 2, 20, F::U16, RR::File},
    {KVX_FIELD(tracker.direction_treshold), "TRACKER_DIRECTION_TRESHOLD", {}, K::U16, 0, C::UnitAndFile, 20, {}, R::Range, 5, 180, F::U16, RR::File},
    {KVX_FIELD(tracker.distance_treshold), "TRACKER_DISTANCE_TRESHOLD", {}, K::U16, 0, C::UnitAndFile, 500, {}, R::Range, 100, 5000, F::U16, RR::File},
    {KVX_FIELD(tracker.sms_alarm_mask), "TRACKER_SMS_ALARM_MASK", {}, K::U16, 0, C::UnitAndFile, 0, {}, R::Range, 0, 65535, F::U16, RR::File},
    {KVX_FIELD(tracker.log_mode), "TRACKER_LOG_MODE", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Range, 0, 255, F::U8, RR::File},
    {KVX_FIELD(tracker.tracker_on), "TRACKER_ON", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(tracker.sim_number), "TRACKER_SIM_NUMBER", {}, K::U8, 0, C::UnitAndFile, 2, {}, R::Range, 1, 2, F::U8, RR::File},
    {KVX_FIELD(tracker.sim_profile_number), "TRACKER_SIM_PROFILE_NUMBER", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Range, 1, 4, F::U8, RR::File},
    {KVX_FIELD(tracker.roaming_on), "ROAMING_ON", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(tracker.fw_upd_sim_number), {}, {}, K::U8, 0, C::None, 0, {}, R::None, 0, 0, F::None, RR::AsRead},
    {KVX_FIELD(tracker.fw_upd_sim_profile_number), {}, {}, K::U8, 0, C::None, 0, {}, R::None, 0, 0, F::None, RR::AsRead},
    {KVX_FIELD(tracker.log_flags), {}, {}, K::U8, 0, C::None, 0, {}, R::None, 0, 0, F::None, RR::AsRead},
    {KVX_FIELD(tracker.sim_pin), "TRACKER_SIM_PIN", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::SimPin, 0, 1999999999, F::U32, RR::ClampSimPin},
    {KVX_FIELD(tracker.gprs_apn.apn), "TRACKER_GPRS_APN", {}, K::Text, 32, C::UnitAndFile, 0, "", R::Text, 0, 31, F::APN, RR::File},
    {KVX_FIELD(tracker.gprs_apn.username), "TRACKER_GPRS_APN_USERNAME", {}, K::Text, 32, C::FileOnly, 0, "", R::Text, 0, 31, F::None, RR::AsRead},
    {KVX_FIELD(tracker.gprs_apn.password), "TRACKER_GPRS_APN_PASSWORD", {}, K::Text, 32, C::FileOnly, 0, "", R::Text, 0, 31, F::None, RR::AsRead},
    {KVX_FIELD(tracker.fleet_on), "EGTS_FLEET_ON", {}, K::U8, 0, C::UnitAndFile, 0, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(tracker.fleet_pos_use_alt), "EGTS_FLEET_POS_USE_ALT", {}, K::U8, 0, C::UnitAndFile, 1, {}, R::Flag, 0, 1, F::U8, RR::File},
    {KVX_FIELD(tracker.fleet_ign_on_period), "EGTS_FLEET_IGN_ON_PERIOD", {}, K::U32, 0, C::UnitAndFile, 60, {}, R::Range, 1, 86400, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_ign_off_period), "EGTS_FLEET_IGN_OFF_PERIOD", {}, K::U32, 0, C::UnitAndFile, 300, {}, R::Range, 1, 86400, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_em_mon_period), "EGTS_FLEET_EM_MON_PERIOD", {}, K::U32, 0, C::UnitAndFile, 10, {}, R::Range, 1, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_course_treshold), "EGTS_FLEET_COURSE_TRESHOLD", {}, K::U32, 0, C::UnitAndFile, 20, {}, R::Range, 0, 360, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_dist_treshold), "EGTS_FLEET_DIST_TRESHOLD", {}, K::U32, 0, C::UnitAndFile, 10, {}, R::Range, 100, 5000, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_ext_pos_data_flags), "EGTS_FLEET_EXT_POS_DATA_FLAGS", {}, K::U32, 0, C::UnitAndFile, 255, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_sr_mask), "EGTS_FLEET_SR_MASK", {}, K::U32, 0, C::UnitAndFile, 255, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_din_mask), "EGTS_FLEET_DIN_MASK", {}, K::U32, 0, C::UnitAndFile, 1, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_ain_mask), "EGTS_FLEET_AIN_MASK", {}, K::U32, 0, C::UnitAndFile, 15, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_cin_mask), "EGTS_FLEET_CIN_MASK", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_lin_mask), "EGTS_FLEET_LIN_MASK", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.fleet_use_abs_sens_data), "EGTS_FLEET_USE_ABS_SENS_DATA", {}, K::U32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 255, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_treshold_1), "TRACKER_ACCEL_TRESHOLD", "TRACKER_ACCEL_TRESHOLD_1", K::U32, 0, C::UnitAndFile, 16, {}, R::Range, 5, 50, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_duration_1), "TRACKER_ACCEL_DURATION", "TRACKER_ACCEL_DURATION_1", K::U32, 0, C::UnitAndFile, 5, {}, R::Range, 1, 10, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_treshold_2), "TRACKER_ACCEL_TRESHOLD_2", {}, K::U32, 0, C::UnitAndFile, 16, {}, R::Range, 5, 50, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_duration_2), "TRACKER_ACCEL_DURATION_2", {}, K::U32, 0, C::UnitAndFile, 5, {}, R::Range, 1, 10, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_treshold_3), "TRACKER_ACCEL_TRESHOLD_3", {}, K::U32, 0, C::UnitAndFile, 16, {}, R::Range, 5, 50, F::U32, RR::File},
    {KVX_FIELD(tracker.accel_duration_3), "TRACKER_ACCEL_DURATION_3", {}, K::U32, 0, C::UnitAndFile, 5, {}, R::Range, 1, 10, F::U32, RR::File},
    {KVX_FIELD(tracker.autorized_phone1), "TRACKER_AUTORIZED_PHONE1", {}, K::Text, 16, C::UnitAndFile, 0, "", R::Text, 0, 15, F::Str, RR::File},
    {KVX_FIELD(tracker.autorized_phone2), "TRACKER_AUTORIZED_PHONE2", {}, K::Text, 16, C::UnitAndFile, 0, "", R::Text, 0, 15, F::Str, RR::File},
    {KVX_FIELD(tracker.autorized_phone3), "TRACKER_AUTORIZED_PHONE3", {}, K::Text, 16, C::UnitAndFile, 0, "", R::Text, 0, 15, F::Str, RR::File},
    {KVX_FIELD(tracker.autorized_phone4), "TRACKER_AUTORIZED_PHONE4", {}, K::Text, 16, C::UnitAndFile, 0, "", R::Text, 0, 15, F::Str, RR::File},
    {KVX_FIELD(tracker.alarm_phone), "TRACKER_ALARM_PHONE", {}, K::Text, 16, C::UnitAndFile, 0, "", R::Text, 0, 15, F::Str, RR::File},
    {KVX_FIELD(Reset_Attempts), "RESET_ATTEMPTS", {}, K::U16, 0, C::UnitAndFile, 5, {}, R::ReadRange, 0, 200, F::U16, RR::File},
    {KVX_FIELD(Accl_Cal_X), "ACCL_CAL_X", {}, K::I32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 900, F::I32, RR::File},
    {KVX_FIELD(Accl_Cal_Y), "ACCL_CAL_Y", {}, K::I32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 900, F::I32, RR::File},
    {KVX_FIELD(Accl_Cal_Z), "ACCL_CAL_Z", {}, K::I32, 0, C::UnitAndFile, 0, {}, R::Range, 0, 900, F::I32, RR::File},
    {KVX_FIELD(serial_number), "EGTS_UNIT_SERIAL_NUMBER", {}, K::U64, 0, C::UnitOnly, 0, {}, R::None, 0, 0, F::U64, RR::AsRead},
    {KVX_FIELD(unit_vendor_id), "EGTS_UNIT_VENDOR_ID", {}, K::U16, 0, C::UnitOnly, 0, {}, R::None, 0, 0, F::U16, RR::AsRead},
    {KVX_FIELD(unit_hw_version), "EGTS_UNIT_HW_VERSION", {}, K::U16, 0, C::UnitOnly, 0, {}, R::None, 0, 0, F::V8P8, RR::AsRead},
    {KVX_FIELD(unit_sw_version), "EGTS_UNIT_SW_VERSION", {}, K::U32, 0, C::UnitOnly, 0, {}, R::None, 0, 0, F::V8P8P16, RR::AsRead},
    {KVX_FIELD(modem_imei), "EGTS_UNIT_IMEI", {}, K::Text, 16, C::UnitOnly, 0, "", R::None, 0, 0, F::Str, RR::AsRead},
});
// clang-format on

#undef KVX_FIELD

// Lowers nothing and raises only a..z, by the distance u'a' - u'A' (32). For example 'g' (103)
// becomes 'G' (71). Every other code unit, including digits, '_' and non-ASCII letters, is
// returned unchanged, so name comparison ignores ASCII case only.
char16_t UpperAscii(char16_t u) {
    // The conditional keeps the subtraction inside char16_t, so a code unit outside a..z is never
    // shifted.
    return u >= u'a' && u <= u'z' ? static_cast<char16_t>(u - (u'a' - u'A')) : u;
}

// True only when both names have the same length and match unit by unit with ASCII case ignored.
// The four-iterator std::equal returns false on a length difference, so "ECALL_NUMBER2" does not
// match "ECALL_NUMBER" and "ecall_number" does. The empty check keeps rows with no name or no
// alias from matching an empty query.
bool SameName(QStringView a, std::string_view b) {
    // The iteration walks QStringView code units, so a character outside the BMP counts as two
    // units and cannot equal any single byte of the row's name.
    return !b.empty() && std::equal(a.begin(), a.end(), b.begin(), b.end(), [](QChar x, char y) {
        // The byte goes through unsigned char before it widens, so a byte above 127 compares as
        // 128..255, the same code a Latin-1 QChar has, instead of a negative char turning into a
        // large char16_t.
        return UpperAscii(x.unicode()) == UpperAscii(static_cast<unsigned char>(y));
    });
}

}  // namespace

// A view over the static array: the rows exist for the whole run, so this span and any row pointer
// taken from it or returned by the finders never dangle.
std::span<const TParamRow> ParamTable() {
    // The span is built from the array's own size, so its length follows the number of rows
    // written in kTable.
    return kTable;
}

// Linear scan in table order, so with duplicate names the earliest row wins. A name matches the
// row whether it hits the parameter name or the file alias. For example "TRACKER_ACCEL_TRESHOLD"
// and "tracker_accel_treshold_1" both find the tracker.accel_treshold_1 row. Rows whose name and
// alias are both empty (ecall_gsm_flags, tracker.log_flags and others) can never be found here;
// FindField reaches them.
const TParamRow* FindParam(QStringView name) {
    // The name is tried before the alias, but both lead to the same row, so that order only
    // matters across rows.
    const auto it = std::find_if(kTable.begin(), kTable.end(), [&](const TParamRow& row) {
        // SameName already returns false for an empty row name or alias, so rows without an alias
        // cost no more than one length check.
        return SameName(name, row.name) || SameName(name, row.fileAlias);
    });
    // nullptr when no row matched, so every caller must test the result before dereferencing it.
    return it != kTable.end() ? &*it : nullptr;
}

// Exact, case-sensitive match against the text that #path produced in KVX_FIELD, dots included.
// For example "tracker.gprs_apn.apn" finds the tracker access point row, while "gprs_apn.apn"
// finds the other one and "Tracker.fix_interval" finds nothing.
const TParamRow* FindField(std::string_view field) {
    // A linear scan like FindParam; the first row in table order with that field spelling is
    // returned.
    const auto it = std::find_if(kTable.begin(), kTable.end(),
                                 [&](const TParamRow& row) { return row.field == field; });
    // nullptr when no field had that spelling.
    return it != kTable.end() ? &*it : nullptr;
}

// Gets a TFieldRef by calling the row's ref, which takes a non-const record, so const is removed
// only to obtain the pointer. The visitor below reads through it and writes nothing. The value is
// widened with static_cast: a qint32 of -5 gives -5, and a quint32 of 4294967295 gives 4294967295
// unchanged.
qint64 NumberOf(const TParamRow& row, const TConfigData& config) {
    // The record is only read here.
    return std::visit(
        [](auto field) -> qint64 {
            // Chosen per alternative at compile time: the text branch returns 0 without touching
            // any bytes, and the dereference in the other branch is instantiated only for the
            // pointer alternatives, where *field is a number.
            if constexpr (std::is_same_v<decltype(field), std::span<quint8>>)
                return 0;
            else
                return static_cast<qint64>(*field);
        },
        row.ref(const_cast<TConfigData&>(config)));
}

// Stores by static_cast to the field's own type, which keeps only the low bits of the width. For
// example 300 into a quint8 field stores 44 (300 mod 256), and -1 into a quint16 field stores
// 65535. Nothing is clamped here, so any range rule has to be applied before the call.
void SetNumber(const TParamRow& row, TConfigData& config, qint64 value) {
    // Writes through the row's ref into this record only; other records and the table are
    // untouched.
    std::visit(
        [value](auto field) {
            // The text alternative compiles to nothing, so a number passed for a text row is
            // dropped without a trace.
            if constexpr (!std::is_same_v<decltype(field), std::span<quint8>>)
                *field = static_cast<std::remove_pointer_t<decltype(field)>>(value);
        },
        row.ref(config));
}

// Returns the span over the field's whole array, bytes after the terminating NUL included, so the
// caller has to find the text's end itself. The span points into `config` and is valid only while
// that record lives.
std::span<const quint8> TextOf(const TParamRow& row, const TConfigData& config) {
    // const is removed only to call ref, which needs a mutable record; the span is handed back as
    // const bytes.
    const TFieldRef field = row.ref(const_cast<TConfigData&>(config));
    // get_if yields nullptr for each pointer alternative, which selects the empty-span result for
    // number fields.
    if (const auto* text = std::get_if<std::span<quint8>>(&field))
        return *text;
    // An empty span marks a number field, telling it apart from any text field, whose span has its
    // array's size.
    return {};
}

// Sets the record to its built-in state in two steps: first everything to zero, then each row's
// own default. A field whose default is 0 or "" ends up zero as well, because the first step
// already cleared it.
void SetDefaultConfig(TConfigData& config) {
    // Value-initialising the whole record first means nothing from the old contents survives,
    // including padding and bytes of a text array that the default text does not cover.
    config = TConfigData{};
    // Each row writes only its own field, so the order of rows does not change the result as long
    // as no two rows refer to the same field.
    for (const TParamRow& row : kTable) {
        // The branch is chosen by the row's kind, not by the variant. A Text row must therefore
        // refer to a TCharArray field, or the std::get below throws std::bad_variant_access.
        if (row.IsText()) {
            // A string_view carries its own length, so the default needs no terminating NUL. An
            // empty default such as "" gives an empty text.
            const std::string_view text = row.defaultText;
            // fromLatin1 with an explicit length turns each byte into exactly one character. For
            // example "112" becomes three characters before StrToCharArray stores them into the
            // ecall_number span.
            StrToCharArray(std::get<std::span<quint8>>(row.ref(config)),
                           QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        } else {
            // The default is stored as a quint64 and converted to qint64, then cut to the field's
            // width by SetNumber. For example the 19200 of rs485_baud_rate lands unchanged in its
            // quint32, and the 200 of sos_button_time lands unchanged in its quint16.
            SetNumber(row, config, static_cast<qint64>(row.defaultNumber));
        }
    }
}

}  // namespace kvx
