#pragma once

#include <QString>
#include <QStringList>
#include <map>
#include <set>

namespace kvxtest {

// Every language key the tool's own code looks up, read from its sources (the tool's folders
// under sourceRoot, tests excluded), each with the files that name it. A key is found in two
// forms:
//  - a lookup with a literal key: GetLangText(QStringLiteral("Key")...), GetLangText(u"Key"...);
//  - a key beside its built-in text in a table: "Key", "built-in text" (also with
//    QStringLiteral(...) around either), the form of every page's text table. Such a key is a
//    PascalCase identifier with at least one lower-case letter, so that lists of the unit's own
//    upper-case names are not taken for keys.
std::map<QString, QStringList> CollectLanguageKeys(const QString& sourceRoot);

// The keys of a language file's language section, "Language" (its display name) left out.
std::set<QString> LanguageFileKeys(const QString& path, const QString& section);

// The key names of a plain list file: one per line, blank lines and lines starting with # left
// out.
std::set<QString> ReadKeyList(const QString& path);

}  // namespace kvxtest
