// The lists of texts rebuilt in another language keep what the user chose.
#include <gtest/gtest.h>

#include <QCollator>
#include <QComboBox>
#include <QSignalSpy>

#include "app/LanguageLists.h"
#include "config/ListItems.h"
#include "support/AppFolders.h"
#include "ui/Language.h"

namespace {

using kvx::ListOrder;

class LanguageListsTest : public ::testing::Test {
protected:
    void SwitchToEnglish() {
        folders.programDir.write(QStringLiteral("Language/English.lng"),
                                 "[English]\nLanguage=English\nClassN2=Heavy truck (Class N2)\n"
                                 "ColorRed=Red\nColorWhite=White\nColorBlack=Black\n"
                                 "ColorSilver=Silver\nColorBlue=Blue\n");
        ASSERT_TRUE(kvx::LoadLanguage(QStringLiteral("English")));
    }
    static QStringList Items(const QComboBox& box) {
        QStringList items;
        for (int i = 0; i < box.count(); ++i)
            items << box.itemText(i);
        return items;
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

TEST_F(LanguageListsTest, AListOfValuesKeepsItsIndexAndTellsNobody) {
    QComboBox box;
    kvx::RebuildList(box, kvx::kVehicleTypeItems, ListOrder::AsGiven);
    ASSERT_EQ(box.count(), 14);
    EXPECT_EQ(box.itemText(0), QStringLiteral("Выберите тип ТС..."));
    box.setCurrentIndex(5);
    const QSignalSpy changes(&box, &QComboBox::currentIndexChanged);

    SwitchToEnglish();
    kvx::RebuildList(box, kvx::kVehicleTypeItems, ListOrder::AsGiven);
    EXPECT_EQ(box.currentIndex(), 5);
    EXPECT_EQ(box.currentText(), QStringLiteral("Heavy truck (Class N2)"));
    // A key the file lacks keeps its built-in text.
    EXPECT_EQ(box.itemText(0), QStringLiteral("Выберите тип ТС..."));
    EXPECT_EQ(changes.count(), 0);
    EXPECT_TRUE(box.updatesEnabled());
}

TEST_F(LanguageListsTest, AListWithNothingChosenStaysSo) {
    QComboBox box;
    kvx::RebuildList(box, kvx::kGNSSDatumItems, ListOrder::AsGiven);
    box.setCurrentIndex(-1);
    kvx::RebuildList(box, kvx::kGNSSDatumItems, ListOrder::AsGiven);
    EXPECT_EQ(box.currentIndex(), -1);
    EXPECT_EQ(Items(box), (QStringList{QStringLiteral("Не указано"), QStringLiteral("WGS-1984"),
                                       QStringLiteral("PZ-90")}));
}

TEST_F(LanguageListsTest, TheColourListIsSortedAndKeepsTheChosenColour) {
    QComboBox box;
    box.setEditable(true);
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    ASSERT_EQ(box.count(), 12);
    EXPECT_TRUE(Sorted(Items(box))) << Items(box).join(u',').toStdString();
    box.setCurrentIndex(box.findText(QStringLiteral("Красный")));

    SwitchToEnglish();
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    EXPECT_EQ(box.currentText(), QStringLiteral("Red"));
    EXPECT_TRUE(Sorted(Items(box))) << Items(box).join(u',').toStdString();
}

TEST_F(LanguageListsTest, ATypedColourStaysAndATypedItemIsTranslated) {
    QComboBox box;
    box.setEditable(true);
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    box.setEditText(QStringLiteral("Бордовый"));
    SwitchToEnglish();
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    EXPECT_EQ(box.currentText(), QStringLiteral("Бордовый"));

    // A colour the box took in as an item of its own (Enter after typing) stays too.
    box.addItem(QStringLiteral("Бирюзовый"));
    box.setCurrentIndex(box.count() - 1);
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    EXPECT_EQ(box.currentText(), QStringLiteral("Бирюзовый"));
    EXPECT_EQ(box.count(), 12);

    // The name of a colour typed in full is that colour.
    box.setEditText(QStringLiteral("red"));
    kvx::UnloadLanguage();
    kvx::RebuildList(box, kvx::kVehicleColorItems, ListOrder::Sorted);
    EXPECT_EQ(box.currentText(), QStringLiteral("Красный"));
}

}  // namespace
