/*
 * Maps an interface-language name to a Qt locale and keeps the matching qtbase catalogue installed
 * in the application. Follow replaces the translator only when the locale changes. Remove runs
 * before each replacement and on destruction, so this object has at most one translator installed.
 */
#include "ui/QtTranslation.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

#include "ui/Language.h"

namespace kvx {

QString QtLocaleOfLanguage(const QString& language) {
    // Scans every QLocale language after C and compares its English name, ignoring letter case;
    // the first match decides.
    for (int code = QLocale::C + 1; code <= QLocale::LastLanguage; ++code) {
        const auto candidate = static_cast<QLocale::Language>(code);
        if (QLocale::languageToString(candidate).compare(language, Qt::CaseInsensitive) != 0)
            continue;
        return candidate == QLocale::English ? QString() : QLocale(candidate).name();
    }
    return {};
}

QtTranslation::QtTranslation(QString folder)
    : folder_(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath)
                               : std::move(folder)) {}

QtTranslation::~QtTranslation() {
    Remove();
}

bool QtTranslation::Follow(const QString& language) {
    const QString locale = QtLocaleOfLanguage(language);
    // Asking again for the installed locale does nothing. A different locale first removes the old
    // catalogue, so a switch that fails leaves none installed.
    if (translator_ && locale == locale_)
        return true;
    Remove();
    if (locale.isEmpty())
        return false;
    auto translator = std::make_unique<QTranslator>();
    // Loading by QLocale looks for "qtbase_" plus the locale name in folder_, also trying shorter
    // forms of that name.
    if (!translator->load(QLocale(locale), QStringLiteral("qtbase"), QStringLiteral("_"),
                          folder_)) {
        // The catalogues are a package of their own; without them Qt's texts stay English.
        qCInfo(lcLanguage) << "No Qt translation for" << locale << "in" << folder_;
        return false;
    }
    if (!QCoreApplication::installTranslator(translator.get()))
        return false;
    // The member takes ownership only after installation succeeds; on failure the local translator
    // is destroyed.
    translator_ = std::move(translator);
    locale_ = locale;
    return true;
}

void QtTranslation::Remove() {
    if (translator_)
        QCoreApplication::removeTranslator(translator_.get());
    translator_.reset();
    locale_.clear();
}

}  // namespace kvx
