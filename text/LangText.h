// The texts of the interface language in force, looked up by key. This is the part of the
// language service that reads no file, so that the code below the interface (storage, which words
// its errors, and the subsystems' plain libraries) can speak the interface language without
// depending on the code that loads language files (ui/Language.h), which reads them through
// storage.
#pragma once

#include <QHash>
#include <QString>
#include <QStringView>
#include <mutex>

namespace kvx {

// The texts one language file gives in its language's section: by key, compared without regard
// to letter case; of a key given twice the first counts.
class LangTexts {
public:
    void Add(QStringView key, const QString& text);
    // Nothing when the key is not there; a key that is there may give an empty text.
    const QString* Find(QStringView key) const;

private:
    QHash<QString, QString> byFoldedKey_;
};

// The text of key in the loaded language, else def. In either, "\r" (backslash, r) is removed,
// "\n" becomes CR LF and "\t" a TAB; any other backslash stays. Any thread may look up a text.
QString GetLangText(const QString& key, const QString& def);
// The same with the key as its own built-in text.
QString GetLangText(const QString& key);
// The same for a key and a built-in text (UTF-8) written in the code.
QString GetLangText(const char* key, const char* def);

// Puts the texts of a loaded language in force, in one step, under the name it was loaded by
// and the display name its file gives itself.
void InstallLanguage(const QString& name, const QString& displayName, LangTexts texts);

// The name of the language in force as it was loaded; empty when none is loaded.
QString CurrentLanguage();
// The display name the loaded file gives itself.
QString CurrentLanguageName();
bool LanguageFileLoaded();
// The language the interface speaks: the loaded file's name, or "Russian" for the built-in texts.
QString LanguageInForce();

// Drops any loaded file and names the built-in language "Russian": the settings dialog's
// fallback after a failed load.
void SetBuiltInRussian();
// Drops the loaded file and empties both names (program end).
void UnloadLanguage();

// Guards the loaded texts and both names. Callers that must see them consistently across
// several calls hold it around those calls; it is re-entrant.
std::recursive_mutex& LangLock();

}  // namespace kvx
