// The emulated boot loader: what it refuses in a "fwupd" session, what it programs, and the
// staged image it takes when the unit starts.
#include <gtest/gtest.h>

#include <QByteArray>
#include <functional>
#include <string>

#include "emulator/BootLoader.h"
#include "emulator/CommandTable.h"
#include "support/FirmwareFileMaker.h"

namespace {

using kvxemu::Reply;
using kvxemu::UnitMode;
using kvxemu::UnitModel;

std::string Hex(const QByteArray& bytes) {
    // Upper-case hex of the bytes, as sent in the "d=" argument of a download.
    return bytes.toHex().toUpper().toStdString();
}

// Header (384 bytes) and payload of an image made from `recipe`.
std::pair<QByteArray, QByteArray> Parts(const kvxtest::FirmwareFileRecipe& recipe) {
    const QByteArray file = kvxtest::MakeFirmwareFile(recipe);
    // The payload is taken from the file at the recipe's offset, for the recipe's size.
    return {file.left(384), file.mid(recipe.offset, recipe.size)};
}

class BootLoaderTest : public ::testing::Test {
public:
    BootLoaderTest() {
        kvxemu::InstallBuiltinCommands(table);
        // fwupd is refused outside the boot loader (see SessionRules), so each test starts the
        // unit in Boot.
        unit.mode = UnitMode::Boot;
    }
    // The line goes straight to the command table, with no port in between.
    Reply Send(const std::string& line) { return table.Dispatch(line, unit); }
    Reply Download(const QByteArray& bytes) { return Send("fwupd op=dnld d=" + Hex(bytes)); }

    kvxemu::CommandTable table;
    UnitModel unit;
};

TEST_F(BootLoaderTest, RefusesWhatAUnitWouldRefuse) {
    struct Case {
        const char* name;
        std::function<void(kvxtest::FirmwareFileRecipe&)> change;
        std::function<Reply(BootLoaderTest&, const QByteArray&, const QByteArray&)> run;
        std::string reason;
    };
    const auto headerOnly = [](BootLoaderTest& t, const QByteArray& header, const QByteArray&) {
        return t.Download(header);
    };
    // Sends the payload in blocks of 1024 bytes and ignores their answers; only the reply to
    // "op=done" is returned.
    const auto whole = [](BootLoaderTest& t, const QByteArray& header, const QByteArray& payload) {
        t.Download(header);
        for (qsizetype p = 0; p < payload.size(); p += 1024)
            t.Download(payload.mid(p, 1024));
        return t.Send("fwupd op=done");
    };
    const std::vector<Case> cases = {
        {"short header", [](auto&) {},
         [](BootLoaderTest& t, const QByteArray& h, const QByteArray&) {
             // One byte short of the 384-byte header.
             return t.Download(h.left(383));
         },
         "Invalid header"},
        {"magic", [](auto& s) { s.magic = 0x3758564C; }, headerOnly, "Invalid header"},
        {"hardware id", [](auto& s) { s.hwid = 8; }, headerOnly, "Incompatible hardware"},
        {"size not a multiple of 16", [](auto& s) { s.size = 1032; }, headerOnly,
         "Invalid image size"},
        {"boot loader over its limit",
         [](auto& s) {
             // An image of 0x7010 bytes at the boot loader's base, the base that the programming
             // test below treats as the boot loader's.
             s.base = 0x08000000;
             s.size = 0x7010;
         },
         headerOnly, "Invalid image size"},
        {"unknown base", [](auto& s) { s.base = 0x08004000; }, headerOnly, "Invalid image size"},
        {"block over 1024 bytes", [](auto& s) { s.size = 2048; },
         [](BootLoaderTest& t, const QByteArray& h, const QByteArray& p) {
             t.Download(h);
             // One block of 1040 bytes is refused even though the header's size of 2048 would
             // leave room for it.
             return t.Download(p.left(1040));
         },
         "Image overflow"},
        {"more than the header's size", [](auto&) {},
         [](BootLoaderTest& t, const QByteArray& h, const QByteArray& p) {
             t.Download(h);
             t.Download(p);
             // After the whole payload, even 16 more bytes go past the size the header gave.
             return t.Download(p.left(16));
         },
         "Image overflow"},
        {"done before the whole payload", [](auto&) {},
         [](BootLoaderTest& t, const QByteArray& h, const QByteArray& p) {
             t.Download(h);
             t.Download(p.left(512));
             return t.Send("fwupd op=done");
         },
         "Incomplete image"},
        {"digest", [](auto& s) { s.badDigest = true; }, whole, "Digest mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each case keeps one case's session and programmed images out of the
        // next.
        unit = UnitModel{};
        unit.mode = UnitMode::Boot;
        kvxtest::FirmwareFileRecipe recipe;
        c.change(recipe);
        const auto [header, payload] = Parts(recipe);
        ASSERT_TRUE(Send("fwupd op=init").ok);
        const Reply reply = c.run(*this, header, payload);
        EXPECT_EQ(reply, Reply::Fail({c.reason}));
        EXPECT_TRUE(unit.boot.programmed.empty());
        // A refused session programs nothing, and the firmware keeps the model's starting version.
        EXPECT_EQ(unit.identity.fwVersion, "1.2.345");
    }
}

TEST_F(BootLoaderTest, SessionRules) {
    EXPECT_EQ(Send("fwupd op=dnld d=00"), Reply::Fail({"Not initialized"}));
    EXPECT_EQ(Send("fwupd op=done"), Reply::Fail({"Not initialized"}));
    EXPECT_EQ(Send("fwupd op=erase"), Reply::Fail({"Invalid argument"}));
    unit.mode = UnitMode::Firm;
    // In the application firmware, fwupd is not known at all.
    EXPECT_EQ(Send("fwupd op=init"), Reply::Fail({"Unknown command"}));
}

TEST_F(BootLoaderTest, ProgramsAWholeImageAndANewBootLoaderRestarts) {
    // The application's base and the boot loader's base, programmed one after the other into the
    // same unit.
    for (const quint32 base : {0x08008000u, 0x08000000u}) {
        SCOPED_TRACE(base);
        kvxtest::FirmwareFileRecipe recipe;
        recipe.base = base;
        // 1040 bytes make two payload blocks, 1024 and 16, after the 384-byte header.
        recipe.size = 1040;
        const auto [header, payload] = Parts(recipe);
        ASSERT_TRUE(Send("fwupd op=init").ok);
        EXPECT_TRUE(Download(header).ok);
        EXPECT_TRUE(Download(payload.left(1024)).ok);
        EXPECT_TRUE(Download(payload.mid(1024)).ok);
        const Reply done = Send("fwupd op=done");
        EXPECT_TRUE(done.ok);
        // The block sizes restart at each "op=init", so the second image shows only its own three
        // blocks.
        EXPECT_EQ(unit.boot.blockSizes, (std::vector<std::size_t>{384, 1024, 16}));
        EXPECT_EQ(unit.boot.programmed.back(), base);
        // A new boot loader changes blVersion and asks for a restart into Firm; an application
        // image changes fwVersion and, by default, asks for no restart.
        if (base == 0x08000000u) {
            EXPECT_EQ(unit.identity.blVersion, "1.3.7");
            EXPECT_EQ(done.restartInto, UnitMode::Firm);
        } else {
            EXPECT_EQ(unit.identity.fwVersion, "1.3.7");
            EXPECT_FALSE(done.restartInto);
        }
    }
}

TEST(EmulatorStart, TakesOnlyAWholeNewerStagedApplication) {
    struct Case {
        const char* name;
        std::function<void(kvxtest::FirmwareFileRecipe&, UnitModel&)> change;
        bool taken;
        const char* runs;  // the firmware version afterwards
    };
    constexpr quint32 kRunning = 0x01020159;  // 1.2.345, built at 86400 as the recipe's image
    // Version and build time are each compared only when the image gives them. A later build is
    // taken even at the same or an older version, and a corrupted running firmware takes even an
    // older image. An image without a version runs as unversionedImageRuns.
    const Case cases[] = {
        {"newer", [](auto&, auto&) {}, true, "1.3.7"},
        {"newer version without a build time", [](auto& s, auto&) { s.timestamp = 0; }, true,
         "1.3.7"},
        {"older", [](auto& s, auto&) { s.version = 0x01010000; }, false, "1.2.345"},
        {"same version and build", [](auto& s, auto&) { s.version = kRunning; }, false, "1.2.345"},
        {"same version, built later",
         [](auto& s, auto&) {
             s.version = kRunning;
             s.timestamp = 86401;
         },
         true, "1.2.345"},
        {"older, built later",
         [](auto& s, auto&) {
             s.version = 0x01010000;
             s.timestamp = 172800;
         },
         true, "1.1.0"},
        {"no version, built at the same time", [](auto& s, auto&) { s.version = 0; }, false,
         "1.2.345"},
        {"no version, built later",
         [](auto& s, auto&) {
             s.version = 0;
             s.timestamp = 172800;
         },
         true, "1.2.346"},
        {"older over a corrupted firmware",
         [](auto& s, auto& u) {
             s.version = 0x01010000;
             u.identity.fwImage = kvxemu::ImageState::Corrupted;
         },
         true, "1.1.0"},
        {"bad digest", [](auto& s, auto&) { s.badDigest = true; }, false, "1.2.345"},
        {"another unit's", [](auto& s, auto&) { s.hwid = 9; }, false, "1.2.345"},
        {"a boot loader", [](auto& s, auto&) { s.base = 0x08000000; }, false, "1.2.345"},
        {"not taken by this unit", [](auto&, auto& u) { u.boot.takeStagedImage = false; }, false,
         "1.2.345"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        UnitModel unit;
        kvxtest::FirmwareFileRecipe recipe;
        c.change(recipe, unit);
        const QByteArray image = kvxtest::MakeFirmwareFile(recipe);
        // The image is written at offset 0 of the serial flash, where StartUnit finds the staged
        // image.
        unit.flash.Write(0, std::span(reinterpret_cast<const std::uint8_t*>(image.constData()),
                                      std::size_t(image.size())));
        EXPECT_EQ(kvxemu::StartUnit(unit, UnitMode::Firm), UnitMode::Firm);
        EXPECT_EQ(!unit.boot.programmed.empty(), c.taken);
        EXPECT_EQ(unit.identity.fwVersion, c.runs);
        if (c.taken) {
            // A taken image's build time becomes the running firmware's build time.
            EXPECT_EQ(unit.identity.fwBuildTime, recipe.timestamp);
        }
    }
}

TEST(EmulatorStart, NoApplicationStartsTheBootLoaderAndAForcedProgramWins) {
    UnitModel unit;
    unit.identity.fwVersion = "0.0";
    // With firmware version "0.0", the unit starts the boot loader even though Firm was asked.
    EXPECT_EQ(kvxemu::StartUnit(unit, UnitMode::Firm), UnitMode::Boot);
    unit.identity.fwVersion = "1.2.345";
    unit.boot.comeBackIn = UnitMode::Boot;
    EXPECT_EQ(kvxemu::StartUnit(unit, UnitMode::Firm), UnitMode::Boot);
    // comeBackIn is used up by one start; the next start follows the request again.
    EXPECT_EQ(kvxemu::StartUnit(unit, UnitMode::Firm), UnitMode::Firm);  // only once
}

}  // namespace
