#include "ui/Language.h"

#include <QDir>
#include <QFileInfo>
#include <optional>
#include <utility>

#include "storage/Folders.h"
#include "storage/IniFile.h"

namespace kvx {

Q_LOGGING_CATEGORY(lcLanguage, "kvx.language")

namespace {

// The file of a language. Language files come from Windows, where "german.lng" and "German.lng"
// are the same file; here a file whose name differs only in letter case is taken when the exact
// name does not exist. Empty when there is none.
QString FindLanguageFile(const QString& name) {
    // A name comes from a settings file; it names a file in the language folder and nothing
    // elsewhere.
    if (name.contains(u'/') || name.contains(u'\\') || name == QLatin1String("..") ||
        name == QLatin1String("."))
        return {};
    const QDir folder(ProgramFolder() + QStringLiteral("/Language"));
    const QString fileName = name + QStringLiteral(".lng");
    // Whatever stands under the exact name is the language's file, to be taken or refused.
    if (QFileInfo::exists(folder.filePath(fileName)))
        return folder.filePath(fileName);
    const QStringList candidates = folder.entryList(QDir::Files, QDir::Name);
    for (const QString& candidate : candidates) {
        if (candidate.compare(fileName, Qt::CaseInsensitive) == 0)
            return folder.filePath(candidate);
    }
    return {};
}

}  // namespace

std::optional<LanguageFile> ReadLanguageFile(const QString& path, const QString& name,
                                             QString* reason) {
    std::optional<IniFile> texts = IniFile::LoadFile(path, kLanguageFileLimits, reason);
    if (!texts)
        return std::nullopt;
    QString displayName = texts->ReadString(name, QStringLiteral("Language"), QString());
    if (displayName.isEmpty()) {
        if (reason != nullptr)
            *reason = QStringLiteral("no display name (Language) in the section [%1]").arg(name);
        return std::nullopt;
    }
    return LanguageFile{std::move(*texts), std::move(displayName)};
}

bool LoadLanguage(const QString& name) {
    {
        std::lock_guard guard(LangLock());
        if (name.compare(CurrentLanguage(), Qt::CaseInsensitive) == 0)
            return true;
        UnloadLanguage();
    }
    if (name.isEmpty())
        return false;

    // The file is read outside the lock so that lookups from other threads never wait for
    // the disk; its texts are put in force in one step.
    try {
        const QString path = FindLanguageFile(name);
        if (path.isEmpty())
            return false;
        QString reason;
        std::optional<LanguageFile> file = ReadLanguageFile(path, name, &reason);
        if (!file) {
            qCWarning(lcLanguage).noquote() << path << "not loaded:" << reason;
            return false;
        }
        LangTexts texts;
        for (const QString& key : file->texts.Keys(name))
            texts.Add(key, file->texts.ReadString(name, key, QString()));
        InstallLanguage(name, file->displayName, std::move(texts));
        return true;
    } catch (...) {
        UnloadLanguage();
        return false;
    }
}

}  // namespace kvx
