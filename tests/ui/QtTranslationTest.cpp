// Qt's own texts (standard buttons, file dialogs) in the interface language, from Qt's
// translation catalogues, and English ones where there is no catalogue.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <string>

#include "support/TempDir.h"
#include "ui/QtTranslation.h"

namespace {

struct QtTexts {
    QString yes, no, saveTitle;
};

// What a Yes/No question and a save dialog made now show.
QtTexts Shown() {
    const QMessageBox box(QMessageBox::Question, QString(), QString(),
                          QMessageBox::Yes | QMessageBox::No);
    QFileDialog save;
    save.setOption(QFileDialog::DontUseNativeDialog);
    save.setAcceptMode(QFileDialog::AcceptSave);
    return {box.button(QMessageBox::Yes)->text().remove(u'&'),
            box.button(QMessageBox::No)->text().remove(u'&'), save.windowTitle()};
}

TEST(QtTranslationTest, QtTextsFollowTheInterfaceLanguage) {
    const kvxtest::TempDir noCatalogues;
    struct Case {
        const char* language;
        bool catalogues;  // else a folder without Qt's catalogues (their package is missing)
        const char* locale;
        const char* yes;
        const char* no;
        const char* saveTitle;
    };
    const Case cases[] = {
        {"Russian", true, "ru_RU", "Да", "Нет", "Сохранить как"},
        {"russian", true, "ru_RU", "Да", "Нет", "Сохранить как"},
        {"German", true, "de_DE", "Ja", "Nein", "Speichern unter"},
        {"English", true, "", "Yes", "No", "Save As"},
        {"Elvish", true, "", "Yes", "No", "Save As"},
        {"", true, "", "Yes", "No", "Save As"},
        {"Russian", false, "", "Yes", "No", "Save As"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + (c.catalogues ? "" : ", no catalogues"));
        {
            kvx::QtTranslation translation(c.catalogues ? QString() : noCatalogues.path());
            EXPECT_EQ(translation.Follow(QString::fromUtf8(c.language)), *c.locale != '\0');
            EXPECT_EQ(translation.Locale(), QLatin1String(c.locale));
            const QtTexts shown = Shown();
            EXPECT_EQ(shown.yes, QString::fromUtf8(c.yes));
            EXPECT_EQ(shown.no, QString::fromUtf8(c.no));
            EXPECT_EQ(shown.saveTitle, QString::fromUtf8(c.saveTitle));
        }
        // Gone with its owner.
        EXPECT_EQ(Shown().yes, QStringLiteral("Yes"));
    }
}

}  // namespace
