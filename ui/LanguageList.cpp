#include "ui/LanguageList.h"

#include <QDir>

#include "ui/Language.h"

namespace kvx {

QString ReadLanguageDisplayName(const QString& fileName, const QString& section) {
    if (fileName.isEmpty())
        return {};
    try {
        // Read as the language service reads it, so that the list offers only files that load.
        const std::optional<LanguageFile> file = ReadLanguageFile(fileName, section);
        return file ? file->displayName : QString();
    } catch (...) {
        return {};
    }
}

std::vector<LanguageEntry> ListLanguages(const QString& folder) {
    const QString builtIn = QStringLiteral("Russian");
    std::vector<LanguageEntry> languages{{builtIn, QStringLiteral("Русский")}};
    // Name filters match without regard to letter case, as the Windows wildcard did. The files
    // are listed by name, the order users saw on the file systems the language files come from.
    const QDir dir(folder, QStringLiteral("*.lng"), QDir::Name | QDir::IgnoreCase,
                   QDir::Files | QDir::Hidden);
    const QStringList files = dir.entryList();
    for (const QString& file : files) {
        const QString name = file.chopped(4).trimmed();
        if (name.compare(builtIn, Qt::CaseInsensitive) == 0)
            continue;
        const QString displayName = ReadLanguageDisplayName(dir.filePath(file), name);
        if (!displayName.isEmpty())
            languages.push_back({name, displayName});
    }
    return languages;
}

}  // namespace kvx
