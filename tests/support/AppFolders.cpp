/*
 * Points the program folder and XDG_CONFIG_HOME at the object's temporary folders, with no
 * language loaded at either end.
 */
#include "support/AppFolders.h"

#include "storage/Folders.h"
#include "text/LangText.h"

namespace kvxtest {

AppFolders::AppFolders() {
    kvx::SetProgramFolder(programDir.path());
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
    kvx::UnloadLanguage();
}

AppFolders::~AppFolders() {
    kvx::UnloadLanguage();
}

}  // namespace kvxtest
