#include "ui/Language.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "storage/Folders.h"
#include "storage/IniFile.h"

namespace kvx {

Q_LOGGING_CATEGORY(lcLanguage, "kvx.language")

namespace {

struct LanguageState {
    std::recursive_mutex lock;
    std::optional<IniFile> file;
    QString current;
    QString currentName;
};

LanguageState& State() {
    static LanguageState state;
    return state;
}

QString ApplyEscapes(QString text) {
    if (!text.contains(u'\\'))
        return text;
    text.remove(QStringLiteral("\\r"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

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

void Drop(LanguageState& state) {
    state.file.reset();
    state.current.clear();
    state.currentName.clear();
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

std::recursive_mutex& LangLock() {
    return State().lock;
}

QString GetLangText(const QString& key, const QString& def) {
    QString text = def;
    try {
        LanguageState& state = State();
        std::lock_guard guard(state.lock);
        if (state.file)
            text = state.file->ReadString(state.current, key, def);
    } catch (...) {
        text = def;
    }
    return ApplyEscapes(std::move(text));
}

QString GetLangText(const QString& key) {
    return GetLangText(key, key);
}

QString GetLangText(const char* key, const char* def) {
    return GetLangText(QLatin1String(key), QString::fromUtf8(def));
}

bool LoadLanguage(const QString& name) {
    LanguageState& state = State();
    {
        std::lock_guard guard(state.lock);
        if (name.compare(state.current, Qt::CaseInsensitive) == 0)
            return true;
        Drop(state);
    }
    if (name.isEmpty())
        return false;

    // The file is read outside the lock so that lookups from other threads never wait for
    // the disk; it is installed under the lock in one step.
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

        std::lock_guard guard(state.lock);
        state.file = std::move(file->texts);
        state.current = name;
        state.currentName = std::move(file->displayName);
        return true;
    } catch (...) {
        std::lock_guard guard(state.lock);
        Drop(state);
        return false;
    }
}

QString CurrentLanguage() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    return state.current;
}

QString CurrentLanguageName() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    return state.currentName;
}

bool LanguageFileLoaded() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    return state.file.has_value();
}

QString LanguageInForce() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    return state.file.has_value() ? state.current : QStringLiteral("Russian");
}

void SetBuiltInRussian() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    Drop(state);
    state.current = QStringLiteral("Russian");
}

void UnloadLanguage() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    Drop(state);
}

}  // namespace kvx
