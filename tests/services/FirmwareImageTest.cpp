/*
 * Tests for reading firmware update files. Each case changes one field of a valid default recipe
 * from FirmwareFileMaker and writes the file to a temporary directory. It then loads the file with
 * FirmwareImage::Load against a target unit and checks the error kind, and gets the same verdict
 * from FirmwareImage::Check on the bytes in memory. Further tests cover how the held image is
 * rebuilt, files that cannot be opened, and the information lines FirmwareInfoLines produces from
 * a header.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QtEndian>
#include <functional>

#include "services/FirmwareImage.h"
#include "support/FirmwareFileMaker.h"
#include "support/TempDir.h"

namespace {

using kvx::TFirmwareLoadError;
using kvxtest::FirmwareFileRecipe;
using kvxtest::MakeFirmwareFile;

// Processor id of the target unit; the cases compare file ids against it.
const std::array<quint8, 12> kUnitUid = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB,
                                         0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67};

// Target with hardware id 7 and hardware version 0x0102, which the hwid and hwver cases vary
// against.
kvx::TFirmwareTarget Unit(std::array<quint8, 12> uid = kUnitUid) {
    return {7, 0x0102, uid};
}

// Widens a 12-byte id to the file's 16 bytes, filling the last four with rest. The "processor id
// of this unit" case fills them with 0xEE and still expects acceptance, so those bytes do not
// decide a match.
std::array<quint8, 16> Uid16(const std::array<quint8, 12>& first, quint8 rest = 0) {
    std::array<quint8, 16> uid{};
    std::copy(first.begin(), first.end(), uid.begin());
    std::fill(uid.begin() + 12, uid.end(), rest);
    return uid;
}

// change edits a fresh default recipe, and expected is the verdict for that file against unit.
struct Case {
    const char* name;
    std::function<void(FirmwareFileRecipe&)> change;
    TFirmwareLoadError expected;
    kvx::TFirmwareTarget unit = Unit();
};

// The last two cases break two rules at once, so the reported error shows the checks' order:
// layout, then unit, then digest.
TEST(FirmwareImage, FilesAreCheckedInOrder) {
    using E = TFirmwareLoadError;
    std::array<quint8, 12> other = kUnitUid;
    // Flipping the top bit of the last byte gives an id differing from the unit's in a single
    // byte.
    other[11] ^= 0x80;
    const std::vector<Case> cases = {
        {"smallest file 1408", [](auto&) {}, E::None},
        {"1407 bytes", [](auto& s) { s.writtenPayload = 1023; }, E::InvalidSize},
        {"4194304 bytes", [](auto& s) { s.trailing = 4194304 - 1408; }, E::None},
        {"4194305 bytes", [](auto& s) { s.trailing = 4194305 - 1408; }, E::InvalidSize},
        {"largest application payload", [](auto& s) { s.size = 0x78000; }, E::None},
        {"application payload over its limit", [](auto& s) { s.size = 0x78010; }, E::InvalidFormat},
        {"largest boot loader",
         [](auto& s) {
             // Base 0x08000000 applies the boot loader limit of 0x7000 payload bytes. The default
             // base allows 0x78000.
             s.base = 0x08000000;
             s.size = 0x7000;
         },
         E::None},
        {"boot loader over its limit",
         [](auto& s) {
             s.base = 0x08000000;
             s.size = 0x7010;
         },
         E::InvalidFormat},
        {"the same size as an application", [](auto& s) { s.size = 0x7010; }, E::None},
        {"magic", [](auto& s) { s.magic = 0x3758564C; }, E::InvalidFormat},
        {"size below 1024",
         [](auto& s) {
             // Sixteen trailing bytes keep the file at 1408 bytes, so only the size rule is
             // broken.
             s.size = 1008;
             s.trailing = 16;
         },
         E::InvalidFormat},
        {"size not a multiple of 16", [](auto& s) { s.size = 1032; }, E::InvalidFormat},
        {"offset not a multiple of 16", [](auto& s) { s.offset = 392; }, E::InvalidFormat},
        {"offset inside the header",
         [](auto& s) {
             // The payload still ends inside the file (368 + 1024 + 16 = 1408); only its overlap
             // with the 384-byte header is wrong.
             s.offset = 368;
             s.trailing = 16;
         },
         E::InvalidFormat},
        {"gap between header and payload", [](auto& s) { s.offset = 400; }, E::None},
        {"offset at the file's end",
         [](auto& s) {
             // The payload would start exactly where the file ends, with none of it written.
             s.offset = 1408;
             s.writtenPayload = 0;
         },
         E::InvalidFormat},
        {"payload up to the file's end, bytes after it", [](auto& s) { s.trailing = 100; },
         E::None},
        {"size 16 past the file's end",
         [](auto& s) {
             // Payload ends at 400 + 1040 = 1440, but the file ends at 400 + 1024 = 1424.
             s.offset = 400;
             s.size = 1040;
             s.writtenPayload = 1024;
         },
         E::InvalidFormat},
        {"truncated payload",
         [](auto& s) {
             // The header claims 2048 bytes, but only 1500 follow.
             s.size = 2048;
             s.writtenPayload = 1500;
         },
         E::InvalidFormat},
        {"base of neither kind", [](auto& s) { s.base = 0x08004000; }, E::InvalidFormat},
        {"hardware id", [](auto& s) { s.hwid = 8; }, E::Incompatible},
        {"older hardware version", [](auto& s) { s.hwver = 0x0101; }, E::Incompatible},
        {"newer hardware version", [](auto& s) { s.hwver = 0x0200; }, E::None},
        {"processor id of this unit", [](auto& s) { s.uid = Uid16(kUnitUid, 0xEE); }, E::None},
        {"processor id of another unit", [&](auto& s) { s.uid = Uid16(other); }, E::Incompatible},
        {"unit without a processor id", [&](auto& s) { s.uid = Uid16(other); }, E::None, Unit({})},
        {"digest", [](auto& s) { s.badDigest = true; }, E::Corrupted},
        {"the layout is checked before the unit",
         [](auto& s) {
             s.hwid = 8;
             s.size = 1032;
         },
         E::InvalidFormat},
        {"the unit is checked before the digest",
         [](auto& s) {
             s.hwid = 8;
             s.badDigest = true;
         },
         E::Incompatible},
    };
    // Every case writes the same name into one directory, replacing the previous file.
    kvxtest::TempDir dir;
    for (const Case& c : cases) {
        FirmwareFileRecipe recipe;
        c.change(recipe);
        const QByteArray file = MakeFirmwareFile(recipe);
        const QString path = dir.write(QStringLiteral("image.fwu"), file);
        const auto result = kvx::FirmwareImage::Load(path, c.unit);
        EXPECT_EQ(result.error, c.expected) << c.name;
        // An image is returned exactly when there is no error.
        EXPECT_EQ(result.image.has_value(), c.expected == E::None) << c.name;
        if (result.image) {
            EXPECT_EQ(result.fileSize, file.size()) << c.name;
            // The held data is the 384-byte header plus the payload, without any gap or trailing
            // bytes.
            EXPECT_EQ(result.image->Data().size(), 384 + qint64(recipe.size)) << c.name;
        }
        // The same bytes checked in memory give the same verdict.
        EXPECT_EQ(kvx::FirmwareImage::Check(file, c.unit).error, c.expected) << c.name;
    }
}

// With a 128-byte gap and 64 trailing bytes, the held image drops both and moves the payload right
// after the header.
TEST(FirmwareImage, HeldImageIsTheHeaderWithOffset384AndThePayload) {
    FirmwareFileRecipe recipe;
    recipe.offset = 512;
    recipe.size = 2048;
    recipe.trailing = 64;
    const QByteArray file = MakeFirmwareFile(recipe);
    kvxtest::TempDir dir;
    const auto result =
        kvx::FirmwareImage::Load(dir.write(QStringLiteral("gap.fwu"), file), Unit());
    ASSERT_TRUE(result.image);
    const QByteArray& held = result.image->Data();
    ASSERT_EQ(held.size(), 384 + 2048);
    // Bytes 16 to 19 hold the payload offset, rewritten as little-endian 384 to match the new
    // layout.
    EXPECT_EQ(qFromLittleEndian<quint32>(held.constData() + 16), 384u);
    // Every other header byte is the file's.
    EXPECT_EQ(held.left(16), file.left(16));
    EXPECT_EQ(held.mid(20, 364), file.mid(20, 364));
    EXPECT_EQ(held.mid(384), file.mid(512, 2048));
    EXPECT_EQ(result.image->Header().size, 2048u);
}

// A missing path, a directory and an unreadable file all report UnableOpen.
TEST(FirmwareImage, FilesThatCannotBeOpened) {
    kvxtest::TempDir dir;
    const QString missing = dir.file(QStringLiteral("missing.fwu"));
    EXPECT_EQ(kvx::FirmwareImage::Load(missing, Unit()).error, TFirmwareLoadError::UnableOpen);

    QDir(dir.path()).mkdir(QStringLiteral("folder.fwu"));
    EXPECT_EQ(kvx::FirmwareImage::Load(dir.file(QStringLiteral("folder.fwu")), Unit()).error,
              TFirmwareLoadError::UnableOpen);

    const QString locked = dir.write(QStringLiteral("locked.fwu"), MakeFirmwareFile({}));
    // Leaves only the owner's write permission. Root reads it anyway, so the check runs only for
    // other users.
    QFile::setPermissions(locked, QFile::WriteOwner);
    if (::geteuid() != 0) {
        const auto result = kvx::FirmwareImage::Load(locked, Unit());
        EXPECT_EQ(result.error, TFirmwareLoadError::UnableOpen);
        EXPECT_FALSE(result.image);
    }
}

TEST(FirmwareImage, InformationLines) {
    struct InfoCase {
        quint32 base;
        quint32 version;
        quint32 timestamp;
        QStringList lines;
    };
    const QString path = QStringLiteral("/tmp/a.fwu");
    const QStringList head = {QStringLiteral("Файл обновления прошивки:"),
                              QStringLiteral("    /tmp/a.fwu"), QStringLiteral("Размер файла:"),
                              QStringLiteral("    1408 байт")};
    // A version shows its top byte, the next byte as two digits, and the low 16 bits as five
    // digits when nonzero (0x0C0D gives 03085). A zero version or timestamp drops its lines.
    // Timestamp 3661 shows 01:01:01. Base 0x08000000 switches the wording to the boot loader.
    const InfoCase cases[] = {
        {0x08008000, 0x01020000, 0, head + QStringList{"Версия прошивки:", "    1.02"}},
        {0x08008000, 0x01020003, 0, head + QStringList{"Версия прошивки:", "    1.02.00003"}},
        {0x08008000, 0, 86400, head + QStringList{"Дата сборки:", "    02-01-2020  00:00:00  UTC"}},
        {0x08008000, 0, 0, head},
        {0x08000000, 0x0A0B0C0D, 3661,
         QStringList{"Файл обновления загрузчика:", "    /tmp/a.fwu",
                     "Размер файла:", "    1408 байт", "Версия загрузчика:", "    10.11.03085",
                     "Дата сборки:", "    01-01-2020  01:01:01  UTC"}},
    };
    for (const InfoCase& c : cases) {
        kvx::TFirmwareFileHeader h;
        h.base = c.base;
        h.version = c.version;
        h.timestamp = c.timestamp;
        // The version and timestamp are printed on failure to tell the cases apart.
        EXPECT_EQ(kvx::FirmwareInfoLines(h, path, 1408), c.lines)
            << c.version << " " << c.timestamp;
    }
}

}  // namespace
