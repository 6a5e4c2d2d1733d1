#include "app/LanguageLists.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "text/LangText.h"

namespace kvx {

namespace {

// The key of a sorted list's item rides with the item, so that the chosen colour is found again
// in the next language.
constexpr int kKeyRole = Qt::UserRole;

// Holds the box's repaints and signals for one rebuild and gives both back on every path.
class UpdateBracket {
public:
    explicit UpdateBracket(QComboBox& box)
        : box_(box), blocker_(&box), wereEnabled_(box.updatesEnabled()) {
        box_.setUpdatesEnabled(false);
    }
    ~UpdateBracket() {
        box_.setUpdatesEnabled(wereEnabled_);
        box_.update();
    }
    UpdateBracket(const UpdateBracket&) = delete;
    UpdateBracket& operator=(const UpdateBracket&) = delete;

private:
    QComboBox& box_;
    QSignalBlocker blocker_;
    bool wereEnabled_;
};

QString TextOf(const TLangText& item) {
    return GetLangText(item.key, item.text);
}

void Rebuild(QComboBox& box, std::span<const TLangText> items) {
    // The chosen item is the one whose text stands in the box; a text that is no item of the
    // list (typed, or added by the box itself when the user pressed Enter) stays as it is.
    const int index = box.isEditable() ? box.findText(box.currentText(), Qt::MatchFixedString)
                                       : box.currentIndex();
    const QString chosenKey = index >= 0 ? box.itemData(index, kKeyRole).toString() : QString();
    const bool keepTyped = box.isEditable() && chosenKey.isEmpty();
    const QString typed = box.currentText();

    std::vector<std::pair<QString, QString>> entries;  // text, key
    entries.reserve(items.size());
    for (const TLangText& item : items)
        entries.emplace_back(TextOf(item), QLatin1String(item.key));
    // Russian rules order Cyrillic names (Ё beside Е) and keep Latin ones alphabetical, so one
    // collation serves every interface language.
    QCollator collator{QLocale(QLocale::Russian)};
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
        return collator.compare(a.first, b.first) < 0;
    });

    const auto restore = [&] {
        const int found = chosenKey.isEmpty() ? -1 : box.findData(chosenKey, kKeyRole);
        box.setCurrentIndex(found);
        if (keepTyped)
            box.setEditText(typed);
    };
    try {
        box.clear();
        for (const auto& [text, itemKey] : entries)
            box.addItem(text, itemKey);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

}  // namespace

void RebuildSortedList(QComboBox& box, std::span<const TLangText> items) {
    const UpdateBracket bracket(box);
    Rebuild(box, items);
}

}  // namespace kvx
