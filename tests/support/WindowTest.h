#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/MainForm.h"
#include "support/AppFolders.h"

namespace kvxtest {

// A test with the tool's main window created as the program creates it, in folders of its own.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TMainForm>();
        form->FormCreate();
    }

    AppFolders folders;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kvxtest
