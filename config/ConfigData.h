// The unit's configuration as the tool holds it: plain data, copied whole. Text fields hold
// 8-bit characters (a byte is the character of the same code) ended by a NUL, so a field of N
// bytes holds at most N - 1 characters; bytes after the NUL mean nothing. The record is never
// stored or sent as bytes, so its layout binds nothing outside the program.
#pragma once

#include <QtGlobal>
#include <array>
#include <cstddef>

namespace kvx {

// Fixed-size byte buffer for the record's text fields; initialized with {} it is all zeros, which
// is an empty text.
template <std::size_t N>
using TCharArray = std::array<quint8, N>;

// An access point as the unit takes it: one parameter value with three parts.
struct TAPN {
    // Each of the three parts has room for 31 characters plus its NUL and is stored separately
    // from the other two.
    TCharArray<32> apn{};
    TCharArray<32> username{};
    TCharArray<32> password{};

    // Defaulted equality compares every member and every byte of each array, bytes after the NUL
    // included, so two records holding the same texts are equal only when their trailing bytes
    // match too.
    friend bool operator==(const TAPN&, const TAPN&) = default;
};

// Held inside TConfigData as its tracker member, and copied and compared with it as a whole.
struct TTracker {
    // Up to 23 characters; a field separate from TConfigData::server_address.
    TCharArray<24> server_address{};
    quint16 fix_interval = 0;
    quint16 send_interval = 0;
    quint16 sleep_interval = 0;
    quint16 deep_sleep_interval = 0;
    quint16 min_speed = 0;
    quint16 speed_treshold = 0;
    quint16 direction_treshold = 0;
    quint16 distance_treshold = 0;
    quint16 sms_alarm_mask = 0;
    quint8 log_mode = 0;
    quint8 tracker_on = 0;
    quint8 sim_number = 0;
    quint8 sim_profile_number = 0;
    quint8 roaming_on = 0;
    quint8 fw_upd_sim_number = 0;
    quint8 fw_upd_sim_profile_number = 0;
    quint8 log_flags = 0;
    // Held as a number, not as text, and separate from TConfigData::sim_pin.
    quint32 sim_pin = 0;
    // An access point of its own, independent of TConfigData::gprs_apn.
    TAPN gprs_apn;
    quint8 fleet_on = 0;
    quint8 fleet_pos_use_alt = 0;
    quint32 fleet_ign_on_period = 0;
    quint32 fleet_ign_off_period = 0;
    quint32 fleet_em_mon_period = 0;
    quint32 fleet_course_treshold = 0;
    quint32 fleet_dist_treshold = 0;
    quint32 fleet_ext_pos_data_flags = 0;
    quint32 fleet_sr_mask = 0;
    quint32 fleet_din_mask = 0;
    quint32 fleet_ain_mask = 0;
    quint32 fleet_cin_mask = 0;
    quint32 fleet_lin_mask = 0;
    quint32 fleet_use_abs_sens_data = 0;
    quint32 accel_treshold_1 = 0;
    quint32 accel_duration_1 = 0;
    quint32 accel_treshold_2 = 0;
    quint32 accel_duration_2 = 0;
    quint32 accel_treshold_3 = 0;
    quint32 accel_duration_3 = 0;
    // Each phone field holds up to 15 characters.
    TCharArray<16> autorized_phone1{};
    TCharArray<16> autorized_phone2{};
    TCharArray<16> autorized_phone3{};
    TCharArray<16> autorized_phone4{};
    TCharArray<16> alarm_phone{};

    friend bool operator==(const TTracker&, const TTracker&) = default;
};

// Every member starts at zero and every text empty, which is not the built-in default set; the
// file loader applies SetDefaultConfig to its scratch record before reading.
struct TConfigData {
    quint32 vehicle_type = 0;
    quint32 vehicle_propulsion_storage_type = 0;
    quint32 sim_pin = 0;
    quint32 al_ack_period = 0;
    quint32 invitation_signal_duration = 0;
    quint16 asi15_treshold = 0;
    quint16 sos_button_time = 0;
    quint16 ecall_ccft = 0;
    quint16 send_msg_period = 0;
    quint16 msd_max_transmission_time = 0;
    quint16 nad_min_registration_period = 0;
    quint16 nad_deregistration_timer = 0;
    quint16 ecall_dial_duration = 0;
    quint8 ecall_auto_dial_attempts = 0;
    quint8 ecall_manual_dial_attempts = 0;
    quint16 call_auto_answer_time = 0;
    quint16 ignition_off_follow_up_time1 = 0;
    quint16 ignition_off_follow_up_time2 = 0;
    quint16 crash_record_time = 0;
    quint16 crash_record_resolution = 0;
    quint16 crash_pre_record_time = 0;
    quint16 crash_pre_record_resolution = 0;
    quint16 track_record_time = 0;
    quint16 track_pre_record_time = 0;
    quint16 track_record_resolution = 0;
    quint16 radio_mute_delay = 0;
    quint16 radio_unmute_delay = 0;
    quint16 int_mem_transmit_interval = 0;
    quint16 int_mem_transmit_attempts = 0;
    quint16 post_test_registration_time = 0;
    quint32 gnss_power_off_time = 0;
    quint16 gnss_data_rate = 0;
    quint16 gnss_min_elevation = 0;
    quint8 rs485_stop_bits = 0;
    quint8 rs485_parity = 0;
    quint32 rs485_baud_rate = 0;
    quint32 unit_id = 0;
    quint16 unit_home_dispatcher_id = 0;
    quint16 unit_language_id = 0;
    quint16 service_auth_method = 0;
    quint16 server_check_in_period = 0;
    quint16 server_check_in_attempts = 0;
    quint16 server_packet_tout = 0;
    quint16 server_packet_retransmit_attempts = 0;
    quint16 unit_mic_level = 0;
    quint16 unit_spk_level = 0;
    quint8 era_to_emergency_call_auto_transition = 0;
    quint8 era_to_emergency_call_manual_transition = 0;
    quint16 era_to_emergency_call_transition_period = 0;
    quint16 egts_selftest_interval = 0;
    quint8 unit_mount_position = 0;
    quint8 unit_rollover_enable = 0;
    quint16 unit_rollover_angle = 0;
    quint16 unit_rollover_delay = 0;
    quint16 test_registration_timeout = 0;
    quint16 test_registration_period = 0;
    quint16 test_mode_watchdog = 0;
    quint16 test_mode_end_distance = 0;
    quint16 ready_profile = 0;
    quint16 monitor_profile = 0;
    // These three texts hold up to 23, 23 and 27 characters.
    TCharArray<24> connect_accident{};
    TCharArray<24> server_address{};
    TCharArray<28> protocol_choice{};
    quint16 garage_mode_end_distance = 0;
    quint8 garage_mode_pin = 0;
    quint8 ecall_mode_pin = 0;
    quint8 ecall_on = 0;
    quint8 ecall_sim_number = 0;
    quint8 ecall_sim_profile_number = 0;
    quint8 ecall_crash_signal_internal = 0;
    quint8 ecall_crash_signal_external = 0;
    quint8 ecall_crash_gyro_enable = 0;
    quint8 ecall_no_automatic_triggering = 0;
    quint8 ecall_auto_can_cancel = 0;
    quint8 ecall_manual_can_cancel = 0;
    quint8 ecall_msd_version = 0;
    quint8 ecall_test_on = 0;
    quint8 ecall_gsm_flags = 0;
    // Room for 19 characters; the file code cuts text under its VIN rule to kVinLength, 17.
    TCharArray<20> vehicle_vin{};
    // Each of these numbers holds up to 17 characters.
    TCharArray<18> ecall_number{};
    TCharArray<18> ecall_test_number{};
    TCharArray<18> ecall_sms_fallback_number{};
    TAPN gprs_apn;
    quint8 gnss_datum = 0;
    quint8 gnss_nmea_sentence = 0;
    quint16 gnss_search_mode = 0;
    quint8 gnss_easy_mode = 0;
    quint8 gnss_options = 0;
    // A nested value, so copying or comparing the record copies or compares the tracker settings
    // too.
    TTracker tracker;
    quint16 Reset_Attempts = 0;
    // The three calibration values are the only signed integers of the record and its nested
    // groups.
    qint32 Accl_Cal_X = 0;
    qint32 Accl_Cal_Y = 0;
    qint32 Accl_Cal_Z = 0;
    // A 64-bit value, the widest integer of the record.
    quint64 serial_number = 0;
    quint16 unit_vendor_id = 0;
    quint16 unit_hw_version = 0;
    quint32 unit_sw_version = 0;
    // Up to 15 characters.
    TCharArray<16> modem_imei{};

    // Equality covers the nested tracker and access points member by member, with the same
    // byte-for-byte rule for texts.
    friend bool operator==(const TConfigData&, const TConfigData&) = default;
};

}  // namespace kvx
