/*
 * Gathers language keys from the tool's sources, from language files and from plain list files, so
 * tests can compare the three sets. CollectLanguageKeys walks the .cpp and .h files of each listed
 * folder, strips comments from each file, and runs two patterns over what is left; for each key it
 * records the files, relative to sourceRoot, that name it. LanguageFileKeys reads one section of a
 * language file, and ReadKeyList reads a plain list. Each of them gives an empty result for a file
 * it cannot open or load.
 */
#include "support/LanguageKeys.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include "storage/IniFile.h"
#include "ui/Language.h"

namespace kvxtest {

namespace {

// Only these folders under sourceRoot are searched, each with its subfolders.
const QStringList kToolFolders = {QStringLiteral("app"),      QStringLiteral("storage"),
                                  QStringLiteral("ui"),       QStringLiteral("link"),
                                  QStringLiteral("config"),   QStringLiteral("services"),
                                  QStringLiteral("vehicledb")};

// Comments may name keys that no code looks up; string literals never hold "//" here.
QString WithoutComments(QString text) {
    static const QRegularExpression lineComment(QStringLiteral(R"(//[^\n]*)"));
    static const QRegularExpression blockComment(QStringLiteral(R"(/\*.*?\*/)"),
                                                 QRegularExpression::DotMatchesEverythingOption);
    text.remove(blockComment);
    text.remove(lineComment);
    return text;
}

void AddMatches(const QRegularExpression& pattern, const QString& text, const QString& file,
                std::map<QString, QStringList>& keys) {
    // Capture 1 is the key. A file is listed once per key, however often it names it, and files
    // appear in the order they are first met.
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QString key = it.next().captured(1);
        QStringList& files = keys[key];
        if (!files.contains(file))
            files << file;
    }
}

}  // namespace

std::map<QString, QStringList> CollectLanguageKeys(const QString& sourceRoot) {
    // Example: GetLangText(QStringLiteral("PageTitle") and GetLangText(u"PageTitle" both capture
    // PageTitle.
    static const QRegularExpression lookup(QStringLiteral(
        R"re(GetLangText\(\s*(?:QStringLiteral|QLatin1String|QString::fromLatin1)?\(?\s*u?"(\w+)")re"));
    // Example: "SaveButton", "Save" captures SaveButton, while "OK", "Yes" is skipped because OK
    // has no lower-case letter.
    static const QRegularExpression pair(QStringLiteral(
        R"re("([A-Z][A-Za-z0-9]*[a-z][A-Za-z0-9]*)"\s*\)?\s*,\s*(?:QStringLiteral\(|QString::fromUtf8\()?\s*u?")re"));
    std::map<QString, QStringList> keys;
    for (const QString& folder : kToolFolders) {
        QDirIterator it(sourceRoot + u'/' + folder,
                        {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = WithoutComments(QString::fromUtf8(file.readAll()));
            // Example: with root /src, the path /src/ui/Page.cpp is recorded as ui/Page.cpp.
            const QString name = path.mid(sourceRoot.size() + 1);
            AddMatches(lookup, text, name, keys);
            AddMatches(pair, text, name, keys);
        }
    }
    return keys;
}

std::set<QString> LanguageFileKeys(const QString& path, const QString& section) {
    std::set<QString> keys;
    const std::optional<kvx::IniFile> file = kvx::IniFile::LoadFile(path, kvx::kLanguageFileLimits);
    if (!file)
        return keys;
    for (const QString& key : file->Keys(section)) {
        // The comparison ignores case, so "language" is left out too.
        if (key.compare(QLatin1String("Language"), Qt::CaseInsensitive) != 0)
            keys.insert(key);
    }
    return keys;
}

std::set<QString> ReadKeyList(const QString& path) {
    std::set<QString> keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return keys;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        // Lines are trimmed before the # test, so an indented comment is skipped as well; a set
        // keeps one copy of each repeated key.
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            keys.insert(line);
    }
    return keys;
}

}  // namespace kvxtest
