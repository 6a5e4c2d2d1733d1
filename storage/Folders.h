#pragma once

#include <QString>
#include <QStringList>

namespace kvx {

// The folder of the program file, without a trailing delimiter. It holds "config.ini",
// "Defaults.xml", "database.db" and the folder "Language".
QString ProgramFolder();

// Replaces the program folder for the rest of the run. Tests use it to give the tool a folder of
// their own; the program itself never calls it.
void SetProgramFolder(const QString& folder);

// The shell folders the tool asks for.
enum class SpecialFolder {
    AppData,  // the user's application-data folder: $XDG_CONFIG_HOME, else ~/.config
    Cache,    // the user's cache folder: $XDG_CACHE_HOME, else ~/.cache
    State,    // the user's state folder: $XDG_STATE_HOME, else ~/.local/state
};

// The path of a shell folder, without a trailing delimiter. An XDG variable that is empty or not
// absolute is ignored, as the XDG rules require.
QString GetSpecialFolder(SpecialFolder folder);

// The per-user settings folder "<application data>/Ulmora/KVX7/" with a trailing delimiter. It is
// created with every missing parent each time it is asked for; when that fails the path is
// returned all the same, and writing into it fails later.
QString GetSettingsFolder();

// The names of the tool's own folder inside a shell folder, from the outer one in.
QStringList ToolFolderNames();
// The path of the tool's own folder inside a shell folder, with a trailing delimiter, not created.
QString ToolFolderPath(SpecialFolder special);

// The per-user state folder "<state>/Ulmora/KVX7/" with a trailing delimiter, created with every
// missing parent, each of mode 0700 (it holds the old content of the user's files, private ones
// among them), each time it is asked for. It holds the journals of files rewritten in place (see
// SaveJournal.h): state that must outlive a restart, which a cache folder (emptied by cleaning
// tools, or lost with a tmpfs) does not keep.
QString GetStateFolder();
// Its path alone, for looking into it without making it.
QString StateFolderPath();

// The per-user cache folder "<cache>/Ulmora/KVX7/" with a trailing delimiter, not created: the
// tool's earlier versions kept their journals there, and a start still looks for them.
QString CacheFolderPath();

}  // namespace kvx
