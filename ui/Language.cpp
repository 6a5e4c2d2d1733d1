#include "ui/Language.h"

#include <QDir>
#include <QFileInfo>
#include <optional>

#include "ui/Folders.h"
#include "ui/IniFile.h"

namespace kvx {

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
    if (QFileInfo(folder.filePath(fileName)).isFile())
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
        std::optional<IniFile> file = IniFile::LoadFile(path, kLanguageFileLimits);
        if (!file)
            return false;
        QString displayName = file->ReadString(name, QStringLiteral("Language"), QString());
        if (displayName.isEmpty())
            return false;

        std::lock_guard guard(state.lock);
        state.file = std::move(file);
        state.current = name;
        state.currentName = std::move(displayName);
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
