#pragma once

#include "support/TempDir.h"

namespace kvxtest {

// Gives the tool a program folder and a per-user settings folder of its own for the life of a
// test, and starts and ends with no language loaded.
class AppFolders {
public:
    AppFolders();
    ~AppFolders();
    AppFolders(const AppFolders&) = delete;
    AppFolders& operator=(const AppFolders&) = delete;

    TempDir programDir;
    TempDir configDir;
};

}  // namespace kvxtest
