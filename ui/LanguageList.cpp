#include "ui/LanguageList.h"

#include <QDir>
#include <QFileInfo>

#include "ui/IniFile.h"
#include "ui/Language.h"

namespace kvx {

QString ReadLanguageDisplayName(const QString& fileName, const QString& section) {
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile() || info.size() > kMaxLanguageFileBytes)
        return {};
    try {
        // The list needs one value of each file: reading stops at it.
        return IniFile::FindValueInFile(fileName, section, u"Language").value_or(QString());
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
