// "fwupd": the boot loader takes a firmware image in blocks ("op=init", "op=dnld d=<hex>" with
// the 384-byte header first, then payload blocks of up to 1024 bytes, "op=done"), checks the
// header and the payload's SHA-1 digest and programs it. The start of the unit, shared with
// "rst": the boot loader takes a newer image staged in the serial flash.
#include <QByteArray>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdio>

#include "emulator/BootLoader.h"
#include "emulator/CommandLine.h"
#include "emulator/CommandTable.h"

namespace kvxemu {
namespace {

constexpr std::size_t kHeaderSize = 384;
constexpr std::size_t kMaxBlock = 1024;
constexpr std::uint32_t kMagic = 0x3758564B;  // "KVX7"
constexpr std::uint32_t kBootloaderBase = 0x08000000;
constexpr std::uint32_t kApplicationBase = 0x08008000;

std::uint32_t Word(const std::vector<std::uint8_t>& bytes, std::size_t at) {
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 |
           std::uint32_t(bytes[at + 2]) << 16 | std::uint32_t(bytes[at + 3]) << 24;
}

struct Header {
    std::uint32_t version = 0;
    std::uint32_t timestamp = 0;
    std::uint16_t hwid = 0;
    std::uint32_t size = 0;
    std::uint32_t base = 0;
    std::vector<std::uint8_t> digest;
};

// The header's fields, or the reason the unit refuses it.
std::optional<std::string> CheckHeader(const std::vector<std::uint8_t>& bytes,
                                       const UnitModel& unit, Header& h) {
    if (bytes.size() != kHeaderSize || Word(bytes, 0) != kMagic)
        return "Invalid header";
    h.version = Word(bytes, 4);
    h.timestamp = Word(bytes, 8);
    h.hwid = static_cast<std::uint16_t>(bytes[12] | bytes[13] << 8);
    h.size = Word(bytes, 20);
    h.base = Word(bytes, 24);
    h.digest.assign(bytes.begin() + 108, bytes.begin() + 128);
    if (h.hwid != unit.identity.hwId)
        return "Incompatible hardware";
    const std::uint32_t limit = h.base == kBootloaderBase    ? 0x7000
                                : h.base == kApplicationBase ? 0x78000
                                                             : 0;
    if (h.size < 1024 || h.size % 16 != 0 || h.size > limit)
        return "Invalid image size";
    return std::nullopt;
}

bool DigestMatches(const std::vector<std::uint8_t>& payload, const Header& h) {
    const QByteArray digest = QCryptographicHash::hash(
        QByteArrayView(reinterpret_cast<const char*>(payload.data()), qsizetype(payload.size())),
        QCryptographicHash::Sha1);
    return std::equal(h.digest.begin(), h.digest.end(),
                      reinterpret_cast<const std::uint8_t*>(digest.constData()));
}

std::string VersionText(std::uint32_t version) {
    char text[32];
    std::snprintf(text, sizeof text, "%u.%u.%u", version >> 24, (version >> 16) & 0xFF,
                  version & 0xFFFF);
    return text;
}

// "1.2.345" as the header packs it; 0 for anything else.
std::uint32_t PackedVersion(const std::string& text) {
    unsigned a = 0, b = 0, c = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u", &a, &b, &c) < 2)
        return 0;
    return a << 24 | (b & 0xFF) << 16 | (c & 0xFFFF);
}

void Program(UnitModel& unit, const Header& h) {
    const std::string version =
        h.version != 0 ? VersionText(h.version) : unit.boot.unversionedImageRuns;
    if (h.base == kBootloaderBase) {
        unit.identity.blVersion = version;
        unit.identity.blImage = ImageState::Verified;
    } else {
        unit.identity.fwVersion = version;
        unit.identity.fwImage = ImageState::Verified;
        unit.identity.fwBuildTime = h.timestamp;
    }
    unit.boot.programmed.push_back(h.base);
}

bool NewerThanRunning(const Header& h, const UnitIdentity& running) {
    return (h.version != 0 && h.version > PackedVersion(running.fwVersion)) ||
           (h.timestamp != 0 && h.timestamp > running.fwBuildTime) ||
           running.fwImage == ImageState::Corrupted;
}

// The staged image at address 0 of the serial flash, when it is whole, meant for this unit,
// and newer than the running firmware by version or build date (or that firmware is corrupted).
void TakeStagedImage(UnitModel& unit) {
    if (!unit.boot.takeStagedImage || !unit.flash.Contains(0, kHeaderSize))
        return;
    Header h;
    if (CheckHeader(unit.flash.Read(0, kHeaderSize), unit, h) || h.base != kApplicationBase ||
        !unit.flash.Contains(kHeaderSize, h.size))
        return;
    if (!DigestMatches(unit.flash.Read(kHeaderSize, h.size), h))
        return;
    if (NewerThanRunning(h, unit.identity))
        Program(unit, h);
}

bool HasApplication(const UnitModel& unit) {
    return PackedVersion(unit.identity.fwVersion) != 0 &&
           unit.identity.fwImage != ImageState::Corrupted;
}

Reply Fail(std::string reason) {
    return Reply::Fail({std::move(reason)});
}

Reply Update(std::string_view args, UnitModel& unit) {
    if (unit.mode != UnitMode::Boot)
        return Fail("Unknown command");
    BootLoaderModel& boot = unit.boot;
    const auto op = ArgValue(args, "op");
    if (op == "init") {
        boot.sessionOpen = true;
        boot.header.clear();
        boot.payload.clear();
        boot.blockSizes.clear();
        return Reply::Ok();
    }
    if (!op || (*op != "dnld" && *op != "done"))
        return Fail("Invalid argument");
    if (!boot.sessionOpen)
        return Fail("Not initialized");
    if (*op == "dnld") {
        const auto data = ArgValue(args, "d");
        const auto bytes = data ? ParseHex(*data) : std::nullopt;
        if (!bytes || bytes->empty())
            return Fail("Invalid argument");
        Header h;
        if (boot.header.empty()) {
            if (const auto refused = CheckHeader(*bytes, unit, h))
                return Fail(*refused);
            boot.header = *bytes;
            boot.blockSizes.push_back(bytes->size());
            return Reply::Ok(boot.answerLines);
        }
        CheckHeader(boot.header, unit, h);
        if (bytes->size() > kMaxBlock || boot.payload.size() + bytes->size() > h.size)
            return Fail("Image overflow");
        boot.payload.insert(boot.payload.end(), bytes->begin(), bytes->end());
        boot.blockSizes.push_back(bytes->size());
        return Reply::Ok(boot.answerLines);
    }
    Header h;
    if (boot.header.empty() || CheckHeader(boot.header, unit, h) || boot.payload.size() != h.size)
        return Fail("Incomplete image");
    boot.sessionOpen = false;
    if (!DigestMatches(boot.payload, h))
        return Fail("Digest mismatch");
    Program(unit, h);
    Reply reply = Reply::Ok(boot.answerLines);
    // A new boot loader starts at once; an application image waits for a restart unless the
    // unit is set to start it by itself.
    if (h.base == kBootloaderBase || boot.restartAfterApplication)
        reply.restartInto = StartUnit(unit, UnitMode::Firm);
    return reply;
}

}  // namespace

UnitMode StartUnit(UnitModel& unit, UnitMode asked) {
    if (const auto forced = unit.boot.comeBackIn) {
        unit.boot.comeBackIn.reset();
        return *forced;
    }
    TakeStagedImage(unit);
    return asked == UnitMode::Firm && HasApplication(unit) ? UnitMode::Firm : UnitMode::Boot;
}

void InstallFirmwareCommands(CommandTable& table) {
    table.Add("fwupd", Update);
}

}  // namespace kvxemu
