#include "ui/LanguageList.h"

#include <QDir>
#include <QFileInfo>

#include "ui/IniFile.h"

namespace kvx {

QString ReadLanguageDisplayName(const QString& fileName, const QString& section) {
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return {};
    try {
        const std::optional<IniFile> file = IniFile::LoadFile(fileName);
        if (!file)
            return {};
        return file->ReadString(section, u"Language", QString());
    } catch (...) {
        return {};
    }
}

std::vector<LanguageEntry> ListLanguages(const QString& folder) {
    std::vector<LanguageEntry> languages{{QStringLiteral("Russian"), QStringLiteral("Русский")}};
    // Name filters match without regard to letter case, as the Windows wildcard did. The files
    // are listed by name, the order users saw on the file systems the language files come from.
    const QDir dir(folder, QStringLiteral("*.lng"), QDir::Name | QDir::IgnoreCase,
                   QDir::Files | QDir::Hidden);
    const QStringList files = dir.entryList();
    for (const QString& file : files) {
        const QString name = file.chopped(4).trimmed();
        if (name.compare(QLatin1String("Russian"), Qt::CaseInsensitive) == 0)
            continue;
        const QString displayName = ReadLanguageDisplayName(dir.filePath(file), name);
        if (!displayName.isEmpty())
            languages.push_back({name, displayName});
    }
    return languages;
}

}  // namespace kvx
