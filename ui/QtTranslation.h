// Qt's own texts in the interface language. The standard buttons of message boxes and the file
// dialogs take their texts from Qt's translation catalogues ("qtbase_ru.qm" and so on), not from
// the tool's language files; the window keeps the catalogue of its interface language installed.
#pragma once

#include <QString>
#include <memory>

class QTranslator;

namespace kvx {

// The locale of Qt's catalogue for an interface language, named as the language service names
// it (a language file's base name; "Russian" for the built-in texts): a name that Qt knows as a
// language's English name gives that language's locale ("Russian" gives "ru_RU", "German"
// "de_DE"), in any letter case. "English" and names Qt does not know give none (empty): Qt's own
// texts are English.
QString QtLocaleOfLanguage(const QString& language);

// Holds the one Qt catalogue that serves the interface language, installed in the application
// while this object lives.
class QtTranslation {
public:
    // Qt's catalogues are looked for in folder; by default Qt's own translations folder.
    explicit QtTranslation(QString folder = {});
    ~QtTranslation();
    QtTranslation(const QtTranslation&) = delete;
    QtTranslation& operator=(const QtTranslation&) = delete;

    // Installs the catalogue of language in place of the one before. Where there is none (an
    // English interface, a language Qt does not know, no catalogue installed on this machine)
    // Qt's texts stay English. True when a catalogue is installed.
    bool Follow(const QString& language);
    // The locale of the installed catalogue; empty when none is installed.
    const QString& Locale() const { return locale_; }

private:
    void Remove();

    QString folder_;
    QString locale_;
    std::unique_ptr<QTranslator> translator_;
};

}  // namespace kvx
