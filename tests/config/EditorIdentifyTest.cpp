// What identification does to the editor: the GNSS boxes follow the identified firmware, and
// another unit brings the defaults back when the settings ask for it.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include "app/MainForm.h"
#include "config/ConfigFile.h"
#include "config/ConfigValues.h"
#include "support/AppFolders.h"
#include "support/UnitRig.h"

namespace {

class EditorIdentifyTest : public ::testing::Test {
protected:
    kvxtest::AppFolders folders;
    kvxtest::UnitRig rig;
};

TEST_F(EditorIdentifyTest, GnssBoxesFollowTheFirmwareWithoutChangingTicks) {
    kvxemu::UnitModel old;
    old.identity.fwVersion = "1.0.699";
    kvxemu::Emulator& emu = rig.Plug(0, {}, old);
    auto form = rig.MakeForm();
    kvx::EditorPart& e = form->FEditor;
    ASSERT_TRUE(e.chkGnssSearchModeDefault->isEnabled());
    ASSERT_FALSE(e.chkGPS->isEnabled());
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_EQ(form->FFWCurrenVersion, 0x010002BBU);
    EXPECT_FALSE(e.chkGnssSearchModeDefault->isEnabled());
    EXPECT_TRUE(e.chkGnssSearchModeDefault->isChecked());
    EXPECT_TRUE(e.chkGPS->isEnabled());
    EXPECT_TRUE(e.chkQZSS->isEnabled());
    EXPECT_FALSE(e.chkGLONASS->isEnabled());
    EXPECT_FALSE(e.chkQZSS->isChecked());
    kvx::TConfigData back = form->FConfig.FConfigData;
    back.vehicle_type = 1;
    kvx::StrToVin(back.vehicle_vin, u"XTA21099012345678");
    ASSERT_TRUE(form->ConfigToControls(back));
    ASSERT_TRUE(form->ControlsToConfig(back));
    EXPECT_EQ(back.gnss_search_mode, 19);  // the plain bits for old firmware

    form->ActionDisconnectExecute();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.identity.fwVersion = "1.0.700"; });
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_TRUE(e.chkGnssSearchModeDefault->isEnabled());
    EXPECT_FALSE(e.chkGPS->isEnabled());
}

// An identification that fails forgets the firmware version but leaves the boxes as the last
// identified unit set them: the search mode is taken back by what the boxes show.
TEST_F(EditorIdentifyTest, AfterAFailedIdentificationTheSearchModeFollowsTheBoxes) {
    kvxemu::UnitModel old;
    old.identity.fwVersion = "1.0.699";
    kvxemu::Emulator& emu = rig.Plug(0, {}, old);
    auto form = rig.MakeForm();
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    kvx::EditorPart& e = form->FEditor;
    ASSERT_FALSE(e.chkGnssSearchModeDefault->isEnabled());

    emu.AddFault(kvxemu::Fault::Fail({"Busy"}).ForWord("version"));
    form->btnCommonRefresh->click();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));
    ASSERT_EQ(form->FFWCurrenVersion, 0U);
    EXPECT_FALSE(e.chkGnssSearchModeDefault->isEnabled());
    EXPECT_TRUE(e.chkGPS->isEnabled());

    e.edtVehicleVIN->setText(QStringLiteral("XTA21099012345678"));
    e.cbVehicleType->setCurrentIndex(1);
    const QString path = folders.programDir.file(QStringLiteral("mode.kvxx"));
    form->SaveDialog1.Responder = [&path](kvx::TFileDialog& d) {
        d.FileName = path;
        return true;
    };
    form->ActionSave->trigger();
    kvx::TConfigData saved;
    ASSERT_TRUE(kvx::LoadConfigFromFile(path, saved));
    EXPECT_EQ(saved.gnss_search_mode, 19);  // the plain bits, as the disabled Default box says
}

TEST_F(EditorIdentifyTest, AnotherUnitShowsTheDefaultsAgain) {
    kvxemu::Emulator& emu = rig.Plug(0);
    auto form = rig.MakeForm();
    auto* angle = form->findChild<QSpinBox*>(QStringLiteral("edtUnitRolloverAngle"));
    ASSERT_NE(angle, nullptr);
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    angle->setValue(100);
    form->ActionDisconnectExecute();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));

    // The same unit again: the editor keeps what the user typed.
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_EQ(angle->value(), 100);
    form->ActionDisconnectExecute();
    ASSERT_TRUE(kvxtest::WaitSettled(*form));

    emu.WithUnit([](kvxemu::UnitModel& unit) { unit.identity.serialNumber = 654321; });
    form->ActionConnectExecute();
    ASSERT_TRUE(kvxtest::WaitIdentified(*form));
    EXPECT_EQ(angle->value(), 45);
}

}  // namespace
