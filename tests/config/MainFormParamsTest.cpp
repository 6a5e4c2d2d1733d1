// The window's parameter commands over its own command port: they keep their outcome in the
// window's configuration state.
#include <gtest/gtest.h>

#include <array>

#include "config/ConfigValues.h"
#include "emulator/Emulator.h"
#include "support/WindowTest.h"
#include "support/Worker.h"

using kvxtest::RunWorker;

namespace {

class MainFormParamsTest : public kvxtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ASSERT_TRUE(form->OpenComPort1(QString::fromStdString(emu.CommandPortPath())));
    }

    kvxemu::Emulator emu;
};

TEST_F(MainFormParamsTest, CommandsKeepTheirOutcomeInTheWindowsState) {
    // The emulator answers EGTS_UNIT_IMEI as an unknown name, so its read is expected to give
    // RECV_NOP and land in FSkippedParamList, leaving FIOError empty.
    emu.AddFault(kvxemu::Fault::UnknownName({"EGTS_UNIT_IMEI"}));
    std::array<quint8, 18> number{};
    // RunWorker runs the three commands in order through the open port and hands back the lambda's
    // tuple, which the structured binding splits.
    const auto [set, get, skip] = RunWorker([&] {
        const kvx::TRecvState s = form->SetParamStr(QStringLiteral("ECALL_NUMBER"), "911");
        const kvx::TRecvState g = form->GetParamStr(QStringLiteral("ECALL_NUMBER"), number);
        std::array<quint8, 16> imei{};
        const kvx::TRecvState k = form->GetParamStr(QStringLiteral("EGTS_UNIT_IMEI"), imei);
        return std::tuple{s, g, k};
    });
    EXPECT_EQ(set, kvx::RECV_OK);
    EXPECT_EQ(get, kvx::RECV_OK);
    EXPECT_EQ(kvx::CharArrayToStr(number), QStringLiteral("911"));
    EXPECT_EQ(skip, kvx::RECV_NOP);
    EXPECT_EQ(form->FConfig.FSkippedParamList, QStringList{"EGTS_UNIT_IMEI"});
    EXPECT_TRUE(form->FConfig.FIOError.isEmpty());

    // With the port closed, the read still returns RECV_NOP, but this time the name is kept in
    // FIOError rather than among the skipped names.
    form->CloseComPort1();
    const kvx::TRecvState closed = RunWorker([&] {
        qint32 value = 0;
        return form->GetParamI32(QStringLiteral("ACCL_CAL_X"), value);
    });
    EXPECT_EQ(closed, kvx::RECV_NOP);
    EXPECT_EQ(form->FConfig.FIOError, QStringLiteral("ACCL_CAL_X"));
}

}  // namespace
