/*
 * Keeps the flash as a sparse map of 4096-byte sectors in which a missing sector reads as all
 * 0xFF. Read and Write check Contains, then split each access into runs that end at sector
 * boundaries; Program is a Read, an AND and a Write, and EraseSectors drops sectors and logs their
 * starts. TroubleCode's helpers pack BCD words that StoreTroubleCode lays out through Write.
 */
#include "emulator/SerialFlash.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace kvxemu {
namespace {

// Packs the lowest `digits` decimal digits into nibbles, units first: Bcd(26, 2) is 0x26; higher
// digits are dropped.
std::uint32_t Bcd(int value, int digits) {
    std::uint32_t bcd = 0;
    for (int i = 0; i < digits; ++i) {
        bcd |= static_cast<std::uint32_t>(value % 10) << (4 * i);
        value /= 10;
    }
    return bcd;
}

void CheckRange(int value, int low, int high, const char* what) {
    if (value < low || value > high) {
        throw std::out_of_range(std::string(what) + " out of range: " + std::to_string(value));
    }
}

}  // namespace

std::uint32_t TroubleCode::Date(int year, int month, int day) {
    CheckRange(year, 2000, 2099, "year");
    CheckRange(month, 1, 12, "month");
    CheckRange(day, 1, 31, "day");
    // Date(2026, 12, 12) gives 0x26 << 16 | 0x12 << 8 | 0x12 = 0x261212.
    return Bcd(year - 2000, 2) << 16 | Bcd(month, 2) << 8 | Bcd(day, 2);
}

std::uint32_t TroubleCode::Time(int hour, int minute, int second) {
    CheckRange(hour, 0, 23, "hour");
    CheckRange(minute, 0, 59, "minute");
    CheckRange(second, 0, 59, "second");
    return Bcd(hour, 2) << 16 | Bcd(minute, 2) << 8 | Bcd(second, 2);
}

void SerialFlash::SetCapacity(std::uint32_t capacity) {
    capacity_ = capacity;
    // Rounded up in 64 bits: near 2^32 the 32-bit sum would wrap and forget every sector.
    const auto firstBeyond =
        static_cast<std::uint32_t>((std::uint64_t{capacity} + kSectorSize - 1) / kSectorSize);
    // Drops each sector that starts at or past the capacity: with capacity 4097, firstBeyond is 2,
    // so sector 1 stays and below keeps only its first byte.
    sectors_.erase(sectors_.lower_bound(firstBeyond), sectors_.end());
    // A capacity inside a sector: the cut-off part of that sector reads erased again.
    if (const auto last = sectors_.find(capacity / kSectorSize); last != sectors_.end()) {
        std::fill(last->second.begin() + capacity % kSectorSize, last->second.end(), 0xFF);
    }
}

std::vector<std::uint8_t> SerialFlash::Read(std::uint32_t address, std::size_t length) const {
    if (!Contains(address, length)) {
        throw std::out_of_range("serial flash read outside the capacity");
    }
    std::vector<std::uint8_t> bytes(length, 0xFF);
    for (std::size_t done = 0; done < length;) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(done);
        const std::uint32_t offset = at % kSectorSize;
        // Each run stops at a sector boundary: 10 bytes from address 4090 go as 6 from sector 0,
        // then 4 from sector 1.
        const std::size_t run = std::min<std::size_t>(length - done, kSectorSize - offset);
        if (const auto it = sectors_.find(at / kSectorSize); it != sectors_.end()) {
            std::copy_n(it->second.begin() + offset, run, bytes.begin() + done);
        }
        done += run;
    }
    return bytes;
}

void SerialFlash::Write(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    if (!Contains(address, bytes.size())) {
        throw std::out_of_range("serial flash write outside the capacity");
    }
    for (std::size_t done = 0; done < bytes.size();) {
        const std::uint32_t at = address + static_cast<std::uint32_t>(done);
        const std::uint32_t offset = at % kSectorSize;
        const std::size_t run = std::min<std::size_t>(bytes.size() - done, kSectorSize - offset);
        // A sector first touched is filled with 0xFF, so its bytes outside this write read erased.
        auto [it, fresh] = sectors_.try_emplace(at / kSectorSize);
        if (fresh) {
            it->second.fill(0xFF);
        }
        std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), run,
                    it->second.begin() + offset);
        done += run;
    }
}

void SerialFlash::Program(std::uint32_t address, std::span<const std::uint8_t> bytes) {
    // Reading first means a sector never written ANDs against 0xFF and takes the bytes as given.
    std::vector<std::uint8_t> result = Read(address, bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        result[i] &= bytes[i];
    }
    Write(address, result);
}

void SerialFlash::EraseSectors(std::uint32_t address, std::uint32_t count) {
    if (address % kSectorSize != 0 || !Contains(address, std::uint64_t{count} * kSectorSize)) {
        throw std::out_of_range("serial flash erase outside the capacity or not at a sector");
    }
    for (std::uint32_t i = 0; i < count; ++i) {
        // An erased sector simply leaves the map; its start is logged even when it was never
        // written.
        sectors_.erase(address / kSectorSize + i);
        erased_.push_back(address + i * kSectorSize);
    }
}

void SerialFlash::StoreTroubleCode(std::size_t index, const TroubleCode& record) {
    if (index >= kTroubleCodeRecords) {
        throw std::out_of_range("trouble-code record index " + std::to_string(index));
    }
    std::array<std::uint8_t, kTroubleCodeRecordSize> bytes{};
    const std::uint32_t words[] = {record.code, record.arg, record.data, record.time};
    for (std::size_t w = 0; w < 4; ++w) {
        for (std::size_t b = 0; b < 4; ++b) {
            // Each word goes out little-endian: code 0x12345678 becomes bytes 78 56 34 12 at the
            // record's start.
            bytes[4 * w + b] = static_cast<std::uint8_t>(words[w] >> (8 * b));
        }
    }
    Write(kTroubleCodeArea + static_cast<std::uint32_t>(index) * kTroubleCodeRecordSize, bytes);
}

}  // namespace kvxemu
