// The lists of texts rebuilt in another language keep what the user chose.
#include <gtest/gtest.h>

#include <QCollator>
#include <QComboBox>
#include <QSignalSpy>

#include "app/LanguageLists.h"
#include "app/MainForm.h"
#include "config/ListItems.h"
#include "support/AppFolders.h"
#include "support/WindowTest.h"
#include "ui/Language.h"

namespace {

QStringList Items(const QComboBox& box) {
    QStringList items;
    for (int i = 0; i < box.count(); ++i)
        items << box.itemText(i);
    return items;
}

class LanguageListsTest : public ::testing::Test {
protected:
    void SwitchToEnglish() {
        folders.programDir.write(QStringLiteral("Language/English.lng"),
                                 "[English]\nLanguage=English\nClassN2=Heavy truck (Class N2)\n"
                                 "ColorRed=Red\nColorWhite=White\nColorBlack=Black\n"
                                 "ColorSilver=Silver\nColorBlue=Blue\n");
        ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    }
    // The lists sort by Russian rules in every language: Cyrillic names first, Latin ones
    // alphabetical.
    static bool Sorted(const QStringList& items) {
        QCollator collator{QLocale(QLocale::Russian)};
        collator.setCaseSensitivity(Qt::CaseInsensitive);
        return std::is_sorted(items.begin(), items.end(), [&](const QString& a, const QString& b) {
            return collator.compare(a, b) < 0;
        });
    }

    kvxtest::AppFolders folders;
};

TEST_F(LanguageListsTest, TheColourListIsSortedAndKeepsTheChosenColour) {
    QComboBox box;
    box.setEditable(true);
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    ASSERT_EQ(box.count(), 12);
    EXPECT_TRUE(Sorted(Items(box))) << Items(box).join(u',').toStdString();
    box.setCurrentIndex(box.findText(QStringLiteral("Красный")));

    SwitchToEnglish();
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    EXPECT_EQ(box.currentText(), QStringLiteral("Red"));
    EXPECT_TRUE(Sorted(Items(box))) << Items(box).join(u',').toStdString();
}

TEST_F(LanguageListsTest, ATypedColourStaysAndATypedItemIsTranslated) {
    QComboBox box;
    box.setEditable(true);
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    box.setEditText(QStringLiteral("Бордовый"));
    SwitchToEnglish();
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    EXPECT_EQ(box.currentText(), QStringLiteral("Бордовый"));

    // A colour the box took in as an item of its own (Enter after typing) stays too.
    box.addItem(QStringLiteral("Бирюзовый"));
    box.setCurrentIndex(box.count() - 1);
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    EXPECT_EQ(box.currentText(), QStringLiteral("Бирюзовый"));
    EXPECT_EQ(box.count(), 12);

    // The name of a colour typed in full is that colour.
    box.setEditText(QStringLiteral("red"));
    kvx::UnloadLanguage();
    kvx::RebuildSortedList(box, kvx::kVehicleColorItems);
    EXPECT_EQ(box.currentText(), QStringLiteral("Красный"));
}

}  // namespace

// The editor's lists, whose item index is the value, keep their index through a language switch
// and tell nobody: only their item texts change.
class LanguageListsWindowTest : public kvxtest::WindowTest {};

TEST_F(LanguageListsWindowTest, AListOfValuesKeepsItsIndexAndTellsNobody) {
    auto* type = form->findChild<QComboBox*>(QStringLiteral("cbVehicleType"));
    auto* datum = form->findChild<QComboBox*>(QStringLiteral("cbGNSSDatum"));
    ASSERT_NE(type, nullptr);
    ASSERT_NE(datum, nullptr);
    ASSERT_EQ(type->count(), 14);
    EXPECT_EQ(type->itemText(0), QStringLiteral("Выберите тип ТС..."));
    type->setCurrentIndex(5);
    datum->setCurrentIndex(-1);
    const QSignalSpy typeChanges(type, &QComboBox::currentIndexChanged);
    const QSignalSpy datumChanges(datum, &QComboBox::currentIndexChanged);

    folders.programDir.write(QStringLiteral("Language/English.lng"),
                             "[English]\nLanguage=English\nClassN2=Heavy truck (Class N2)\n");
    ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    form->ApplyLanguage();
    EXPECT_EQ(type->currentIndex(), 5);
    EXPECT_EQ(type->currentText(), QStringLiteral("Heavy truck (Class N2)"));
    // A key the file lacks keeps its built-in text.
    EXPECT_EQ(type->itemText(0), QStringLiteral("Выберите тип ТС..."));
    EXPECT_EQ(datum->currentIndex(), -1);
    EXPECT_EQ(Items(*datum), (QStringList{QStringLiteral("Не указано"), QStringLiteral("WGS-1984"),
                                          QStringLiteral("PZ-90")}));
    EXPECT_EQ(typeChanges.count(), 0);
    EXPECT_EQ(datumChanges.count(), 0);
}
