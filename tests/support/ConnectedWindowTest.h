// A test with the tool's window connected to an emulated unit, which it has identified.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/MainForm.h"
#include "support/AppFolders.h"
#include "support/TempDir.h"
#include "support/UnitRig.h"

namespace kvxtest {

class ConnectedWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ConnectUnit(); }

    // Plugs in a healthy unit, makes the window (shown or not) and connects it to the unit.
    void ConnectUnit(bool shown = true) {
        emu = &rig.Plug(0);
        form = rig.MakeForm();
        if (shown)
            form->show();
        form->ActionConnectExecute();
        ASSERT_TRUE(WaitIdentified(*form));
    }

    AppFolders folders;
    TempDir dir;
    UnitRig rig;
    kvxemu::Emulator* emu = nullptr;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kvxtest
