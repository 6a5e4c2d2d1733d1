// The unit's serial flash, and the trouble-code records it keeps.
//
// Addresses are byte addresses from 0 up to the capacity. Every byte reads 0xFF (erased) until
// a test writes it; only written sectors take memory, so a model of several MiB stays cheap to
// copy (Emulator::Unit() returns a copy).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace kvxemu {

// One stored trouble code: four 32-bit words, kept little-endian in the flash in this order.
struct TroubleCode {
    std::uint32_t code = 0;
    std::uint32_t arg = 0;
    std::uint32_t data = 0;  // date, BCD (see Date)
    std::uint32_t time = 0;  // time of day, BCD (see Time)

    // The date word the unit writes: year tens and units in bits 23..16, month in 12..8, day in
    // 5..0, each a BCD digit. `year` is 2000 to 2099.
    static std::uint32_t Date(int year, int month, int day);
    // The time word: hour in bits 21..16, minute in 14..8, second in 6..0, BCD.
    static std::uint32_t Time(int hour, int minute, int second);

    friend bool operator==(const TroubleCode&, const TroubleCode&) = default;
};

class SerialFlash {
public:
    static constexpr std::uint32_t kSectorSize = 4096;
    // The trouble-code area: 256 records of 16 bytes; the first erased record ends the list.
    static constexpr std::uint32_t kTroubleCodeArea = 0x83000;
    static constexpr std::uint32_t kTroubleCodeRecordSize = 16;
    static constexpr std::size_t kTroubleCodeRecords = 256;

    static constexpr std::uint32_t kDefaultCapacity = 0x100000;

    // Not explicit when defaulted: UnitModel{} and Emulator::Options{} initialise it from {}.
    SerialFlash() = default;
    explicit SerialFlash(std::uint32_t capacity) : capacity_(capacity) {}

    std::uint32_t Capacity() const { return capacity_; }
    // A smaller capacity forgets what lay beyond it.
    void SetCapacity(std::uint32_t capacity);

    // True when [address, address + length) lies inside the flash.
    bool Contains(std::uint64_t address, std::uint64_t length) const {
        return address <= capacity_ && length <= capacity_ - address;
    }
    // Both throw std::out_of_range outside the flash. Write sets the bytes as given (a test's
    // way to prepare the flash; it does not imitate programming, which only clears bits).
    std::vector<std::uint8_t> Read(std::uint32_t address, std::size_t length) const;
    void Write(std::uint32_t address, std::span<const std::uint8_t> bytes);

    // What the unit does on "sfwr": programming only clears bits, so bytes written over
    // unerased ones come out as the AND of both. Throws std::out_of_range outside the flash.
    void Program(std::uint32_t address, std::span<const std::uint8_t> bytes);
    // Erases `count` whole sectors from the sector that begins at `address`; throws
    // std::out_of_range when the address is not a sector's start or the sectors pass the end.
    void EraseSectors(std::uint32_t address, std::uint32_t count);
    // Sectors erased by EraseSectors since the flash was made, in order (a sector's start
    // address each), so that tests can check what an erase touched.
    const std::vector<std::uint32_t>& ErasedSectors() const { return erased_; }

    // Writes record `index` (0 for the first) of the trouble-code area.
    void StoreTroubleCode(std::size_t index, const TroubleCode& record);

private:
    using Sector = std::array<std::uint8_t, kSectorSize>;

    std::uint32_t capacity_ = kDefaultCapacity;
    std::map<std::uint32_t, Sector> sectors_;  // by sector number; absent = erased
    std::vector<std::uint32_t> erased_;
};

}  // namespace kvxemu
