/*
 * Checks the parsers that read a unit's identity lines (hardware info, mode, serial number, image
 * versions, processor id) and the formatters that turn the parsed numbers back into displayed
 * text. Each test feeds literal lines or numbers and compares the outputs. The expectations pin
 * down the accepted syntax, which outputs a failed parse still writes, the 255 left in RDP when it
 * is absent, and the empty text shown for zero.
 */
#include <gtest/gtest.h>

#include "link/Identity.h"

namespace {

TEST(Identity, HardwareInfo) {
    // Expected outcome of one hardware line; the version packs major into the high byte and minor
    // into the low, so "1.2" is 0x0102.
    struct Case {
        const char* line;
        bool ok;
        const char* name;
        quint16 version;
        quint16 id;
        quint8 rdp;
    };
    // "HWID: 70000" fails because 70000 exceeds the 65535 a quint16 holds, though the version
    // before it was already read.
    const Case cases[] = {
        {"KVX7; HWVER: 1.2; HWID: 7; RDP: 1", true, "KVX7", 0x0102, 7, 1},
        {" KVX7 ;hwver:1.2;hwid:7", true, "KVX7", 0x0102, 7, 255},  // no RDP: not reported
        {"KVX7; HWVER: 1.2; HWID: 7; RDP: x", true, "KVX7", 0x0102, 7, 255},
        // Control bytes around the name go with the blanks.
        {"\tKVX7\x01 ; HWVER: 1.2; HWID: 7", true, "KVX7", 0x0102, 7, 255},
        {"KVX7; HWID: 7", false, "KVX7", 0, 0, 255},  // the name is kept anyway
        {"KVX7; HWVER: 1.2; HWID: 70000", false, "KVX7", 0x0102, 0, 255},
        {"KVX7 HWVER: 1.2", false, "", 0, 0, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QString name;
        quint16 version = 0;
        quint16 id = 0;
        // The expected 255 for lines without a readable RDP field matches this starting value.
        quint8 rdp = 255;
        // The name is compared even on failure: a line rejected after its name keeps the name,
        // while one with no semicolon gives an empty name.
        EXPECT_EQ(kvx::ParseHWInfo(QString::fromLatin1(c.line), name, version, id, rdp), c.ok);
        EXPECT_EQ(name, QString::fromLatin1(c.name));
        // Version, id and RDP are checked only on success, since a failed parse may have written
        // some of them.
        if (c.ok) {
            EXPECT_EQ(version, c.version);
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(rdp, c.rdp);
        }
    }
}

TEST(Identity, ModeAndSerialNumber) {
    // Starting from FIRM shows that "boot" really writes BOOT, and that a rejected mode resets the
    // state to UNKNOWN rather than leaving it.
    kvx::TDevState state = kvx::TSTATE_FIRM;
    EXPECT_TRUE(kvx::ParseDevState(QStringLiteral("MODE: boot"), state));
    EXPECT_EQ(state, kvx::TSTATE_BOOT);
    EXPECT_FALSE(kvx::ParseDevState(QStringLiteral("MODE: TEST"), state));
    EXPECT_EQ(state, kvx::TSTATE_UNKNOWN);

    quint64 sn = 0;
    // The largest quint64 value is accepted, and a negative one is rejected.
    EXPECT_TRUE(kvx::ParseSerialNumber(QStringLiteral("SN: 18446744073709551615"), sn));
    EXPECT_EQ(sn, 18446744073709551615ull);
    EXPECT_FALSE(kvx::ParseSerialNumber(QStringLiteral("SN: -1"), sn));
}

TEST(Identity, VersionLines) {
    kvx::TImageVersion bl;
    kvx::TImageVersion fw;
    EXPECT_TRUE(
        kvx::ParseVersion(QStringLiteral("FW: Version: 1.2.345; Image: (unsecure)"), bl, fw));
    // Major goes in bits 24 and up, minor in bits 16 to 23 and build in the low 16 bits: 1.2.345
    // is 0x01020159.
    EXPECT_EQ(fw.version, (1u << 24) | (2u << 16) | 345u);
    EXPECT_TRUE(fw.unsecure);
    EXPECT_FALSE(fw.corrupted);
    // A lowercase "bl" prefix fills the bootloader image, not the firmware one.
    EXPECT_TRUE(kvx::ParseVersion(QStringLiteral("bl: Version: 1.0; Image: (corrupted)"), bl, fw));
    EXPECT_EQ(bl.version, 1u << 24);
    EXPECT_TRUE(bl.corrupted);
    // The marks are exact in letter case; a mark inside the version field spoils the version.
    EXPECT_TRUE(kvx::ParseVersion(QStringLiteral("FW: Version: 2.0; Image: (UNSECURE)"), bl, fw));
    EXPECT_FALSE(fw.unsecure);
    EXPECT_FALSE(kvx::ParseVersion(QStringLiteral("FW: Version: 2.0 (unsecure)"), bl, fw));
    EXPECT_FALSE(kvx::ParseVersion(QStringLiteral("XX: Version: 2.0"), bl, fw));
}

TEST(Identity, ProcessorId) {
    std::array<quint8, 12> uid{};
    // 24 hex digits give 12 bytes, the first pair going to uid[0].
    EXPECT_TRUE(kvx::ParseMCUID(QStringLiteral("UID: 0123456789ABCDEF01234567"), uid));
    EXPECT_EQ(uid[0], 0x01);
    EXPECT_EQ(uid[11], 0x67);
    EXPECT_FALSE(kvx::ParseMCUID(QStringLiteral("UID: 0123"), uid));
    // The failed parse clears the bytes the previous call filled.
    EXPECT_EQ(uid, (std::array<quint8, 12>{}));
}

TEST(Identity, DisplayedTexts) {
    // The minor part is shown with two digits, and zero gives no text.
    EXPECT_EQ(kvx::FormatVersion16(0x0102), QStringLiteral("1.02"));
    EXPECT_EQ(kvx::FormatVersion16(0), QString());
    EXPECT_EQ(kvx::FormatVersion32((1u << 24) | (2u << 16)), QStringLiteral("1.02"));
    // The build is shown, with five digits, only when it is not zero.
    EXPECT_EQ(kvx::FormatVersion32((1u << 24) | (2u << 16) | 345u), QStringLiteral("1.02.00345"));
    EXPECT_EQ(kvx::FormatVersion32(0), QString());
    // Padded to ten digits; longer numbers are shown in full.
    EXPECT_EQ(kvx::FormatSerialNumber(123), QStringLiteral("0000000123"));
    EXPECT_EQ(kvx::FormatSerialNumber(12345678901ull), QStringLiteral("12345678901"));
    EXPECT_EQ(kvx::FormatSerialNumber(0), QString());
}

// Days appear from 86400 seconds on; negative values and 31536000 seconds (365 days) both show as
// zero.
TEST(Identity, ConnectionClock) {
    const std::pair<qint64, const char*> cases[] = {
        {0, "00:00:00"},        {3599, "00:59:59"},         {86399, "23:59:59"},
        {86400, "1:00:00:00"},  {90061, "1:01:01:01"},      {-5, "00:00:00"},
        {31536000, "00:00:00"}, {31535999, "364:23:59:59"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(kvx::FormatConnectionClock(seconds), QString::fromLatin1(text)) << seconds;
}

}  // namespace
