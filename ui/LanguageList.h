#pragma once

#include <QString>
#include <vector>

// The languages the settings dialog offers: the built-in Russian and every language file in the
// folder "Language" beside the program.
namespace kvx {

struct LanguageEntry {
    QString name;         // base name of the language file; "Russian" for the built-in one
    QString displayName;  // what the list shows
    friend bool operator==(const LanguageEntry&, const LanguageEntry&) = default;
};

// The display name a language file gives itself: the value of "Language" in its section
// section. Empty for an empty or missing file name and for any file the language service would
// not load (see ReadLanguageFile).
QString ReadLanguageDisplayName(const QString& fileName, const QString& section);

// "Russian" = "Русский" first, then one entry per file "*.lng" (any letter case) in folder, by
// file name: the name is the file name without ".lng", trimmed; a file named Russian (any letter
// case) and files without a display name are left out. A missing folder gives Russian alone.
std::vector<LanguageEntry> ListLanguages(const QString& folder);

}  // namespace kvx
