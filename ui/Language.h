#pragma once

#include <QLoggingCategory>
#include <QString>
#include <optional>

#include "storage/IniFile.h"
#include "text/LangText.h"

namespace kvx {

Q_DECLARE_LOGGING_CATEGORY(lcLanguage)

// The process-wide language service. Every visible text is looked up by a key together with its
// built-in Russian text (text/LangText.h); a loaded language file
// "<program folder>/Language/<name>.lng" (an INI file whose section <name> holds the display name
// under "Language" and one key=text line per text) overrides the built-in texts. Any thread may
// look up a text; loading and unloading happen on the UI thread.

// A language file holds a few hundred short texts; a larger file is not a language file, and is
// neither listed nor loaded (it would cost the memory of several copies of itself).
inline constexpr qint64 kMaxLanguageFileBytes = 4 * 1024 * 1024;
// Nor is a file of more sections or lines than these: a file of the size allowed may still hold
// hundreds of thousands of tiny sections, each of which costs far more memory than its bytes.
inline constexpr IniLimits kLanguageFileLimits{
    .maxBytes = kMaxLanguageFileBytes, .maxSections = 64, .maxLines = 16384};

// A language file as the service takes it: read within kLanguageFileLimits, with a non-empty
// display name under "Language" in its section `name`.
struct LanguageFile {
    IniFile texts;
    QString displayName;
};
// Nothing, with the reason when asked for, when the file at path is not such a file.
std::optional<LanguageFile> ReadLanguageFile(const QString& path, const QString& name,
                                             QString* reason = nullptr);

// Makes name the current language. A name equal to the current one in any letter case succeeds
// at once without reading the file again. Otherwise the loaded file is dropped first; then the
// file is read (found without regard to the letter case of its name when the exact name does
// not exist) and kept only when ReadLanguageFile takes it. False leaves the built-in texts in
// force; a file that is there but not taken is named with the reason on the warning output.
bool LoadLanguage(const QString& name);

}  // namespace kvx
