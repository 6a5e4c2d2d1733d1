// The keys the tool looks up, read from its code, against the English language file it ships.
#include <gtest/gtest.h>

#include <QStringList>
#include <iostream>

#include "support/LanguageKeys.h"

namespace {

const QString kSourceRoot = QStringLiteral(KVX_SOURCE_ROOT);
const QString kEnglishFile = QStringLiteral(KVX_LANGUAGE_DIR "/English.lng");
const QString kAwaitedFile = QStringLiteral(KVX_AWAITED_KEYS);

QString Join(const std::set<QString>& keys) {
    return QStringList(keys.begin(), keys.end()).join(QStringLiteral(", "));
}

class LanguageKeysTest : public ::testing::Test {
protected:
    std::map<QString, QStringList> code = kvxtest::CollectLanguageKeys(kSourceRoot);
    std::set<QString> english = kvxtest::LanguageFileKeys(kEnglishFile, QStringLiteral("English"));
    std::set<QString> awaited = kvxtest::ReadKeyList(kAwaitedFile);
};

TEST_F(LanguageKeysTest, TheCodeIsReadForKeysOfEveryForm) {
    // One key of each form the code uses: a frame table, a page table, a lookup with its text on
    // the next line, a lookup of a key that is its own text, a message table.
    for (const char* key : {"ActionConnectCaption", "TabStateGBoxGPS", "FormatFlashConfirm", "OK",
                            "Confirmation", "GnssStatusValid", "UpdateNotConfirmed"}) {
        EXPECT_TRUE(code.contains(QLatin1String(key))) << key;
    }
    // Upper-case names of the unit's own and language names are no keys.
    for (const char* name : {"ECALL", "VOICE", "GARAGE", "Russian", "HW_ERR_SETTINGS"})
        EXPECT_FALSE(code.contains(QLatin1String(name))) << name;
    EXPECT_GT(code.size(), 200u);
}

TEST_F(LanguageKeysTest, EnglishHoldsEveryKeyTheCodeLooksUp) {
    ASSERT_FALSE(english.empty()) << kEnglishFile.toStdString();
    std::set<QString> missing;
    for (const auto& [key, files] : code) {
        if (!english.contains(key)) {
            missing.insert(key);
            ADD_FAILURE() << "English.lng lacks " << key.toStdString() << " (looked up in "
                          << files.join(QStringLiteral(", ")).toStdString() << ")";
        }
    }
    EXPECT_TRUE(missing.empty()) << Join(missing).toStdString();
}

TEST_F(LanguageKeysTest, EnglishHoldsNoKeyTheProgramNeverUses) {
    std::set<QString> unused;
    for (const QString& key : english) {
        if (!code.contains(key) && !awaited.contains(key))
            unused.insert(key);
    }
    EXPECT_TRUE(unused.empty()) << "keys nobody looks up: " << Join(unused).toStdString();

    // Keys awaited for controls not built yet must all be in the file, so that it is whole when
    // they land; the ones that have landed are named so that the list can shrink.
    std::set<QString> absent;
    std::set<QString> landed;
    for (const QString& key : awaited) {
        if (!english.contains(key))
            absent.insert(key);
        if (code.contains(key))
            landed.insert(key);
    }
    EXPECT_TRUE(absent.empty()) << Join(absent).toStdString();
    std::cout << code.size() << " keys in the code, " << awaited.size() - landed.size()
              << " awaited for controls not built yet";
    if (!landed.empty())
        std::cout << "; awaited keys now in the code: " << Join(landed).toStdString();
    std::cout << std::endl;
}

}  // namespace
