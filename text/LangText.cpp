/*
 * Keeps one process-wide language state, built on first use and guarded by a re-entrant mutex.
 * InstallLanguage swaps in a whole set of texts under its names in one locked step, and
 * SetBuiltInRussian and UnloadLanguage drop it again. GetLangText reads that state under the same
 * lock and falls back to the caller's built-in text. It then applies the escape rules to whichever
 * text it chose, outside the lock.
 */
#include "text/LangText.h"

#include <optional>
#include <utility>

namespace kvx {

namespace {

// Empty texts means the built-in language is speaking; current alone may still be "Russian" after
// SetBuiltInRussian.
struct LanguageState {
    std::recursive_mutex lock;
    std::optional<LangTexts> texts;
    QString current;
    QString currentName;
};

// A function-local static is constructed once, on first call, and that construction is
// thread-safe, so the first lookup may come from any thread.
LanguageState& State() {
    static LanguageState state;
    return state;
}

QString ApplyEscapes(QString text) {
    if (!text.contains(u'\\'))
        return text;
    // "\r" is removed before "\n" is replaced, so "a\r\nb" (backslashes written) becomes "a\nb"
    // and then "a", CR LF, "b": one line break, not two.
    text.remove(QStringLiteral("\\r"));
    text.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    text.replace(QStringLiteral("\\t"), QStringLiteral("\t"));
    return text;
}

void Drop(LanguageState& state) {
    state.texts.reset();
    state.current.clear();
    state.currentName.clear();
}

}  // namespace

void LangTexts::Add(QStringView key, const QString& text) {
    // Folding makes "Ok" and "OK" one key; the later Add of an existing key is ignored, so the
    // first text wins.
    const QString folded = key.toString().toCaseFolded();
    if (!byFoldedKey_.contains(folded))
        byFoldedKey_.insert(folded, text);
}

const QString* LangTexts::Find(QStringView key) const {
    const auto it = byFoldedKey_.constFind(key.toString().toCaseFolded());
    // The pointer is into this object's hash; GetLangText copies the text before releasing the
    // lock.
    return it == byFoldedKey_.cend() ? nullptr : &*it;
}

std::recursive_mutex& LangLock() {
    return State().lock;
}

QString GetLangText(const QString& key, const QString& def) {
    QString text = def;
    try {
        LanguageState& state = State();
        std::lock_guard guard(state.lock);
        if (state.texts) {
            if (const QString* found = state.texts->Find(key))
                text = *found;
        }
    } catch (...) {
        text = def;
    }
    return ApplyEscapes(std::move(text));
}

QString GetLangText(const QString& key) {
    return GetLangText(key, key);
}

QString GetLangText(const char* key, const char* def) {
    // The key is read as Latin-1 and the built-in text as UTF-8, so Russian defaults written in
    // the source come through intact.
    return GetLangText(QLatin1String(key), QString::fromUtf8(def));
}

void InstallLanguage(const QString& name, const QString& displayName, LangTexts texts) {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    state.texts = std::move(texts);
    state.current = name;
    state.currentName = displayName;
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
    return state.texts.has_value();
}

QString LanguageInForce() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    // After UnloadLanguage both names are empty, yet this still reports "Russian", because no
    // texts are loaded.
    return state.texts.has_value() ? state.current : QStringLiteral("Russian");
}

void SetBuiltInRussian() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    // Dropping first, then naming, leaves CurrentLanguage "Russian" while LanguageFileLoaded is
    // false.
    Drop(state);
    state.current = QStringLiteral("Russian");
}

void UnloadLanguage() {
    LanguageState& state = State();
    std::lock_guard guard(state.lock);
    Drop(state);
}

}  // namespace kvx
