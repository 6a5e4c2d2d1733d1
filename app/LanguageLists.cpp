#include "app/LanguageLists.h"

#include <QCollator>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <vector>

#include "ui/Language.h"

namespace kvx {

namespace {

constexpr ListItemText kMSDFormatVersion[] = {
    {"Default", "По умолчанию"},
    {"MSDVersion1", "Версия 1"},
    {"MSDVersion2", "Версия 2"},
};

constexpr ListItemText kVehicleType[] = {
    {"SelectVehicleType", "Выберите тип ТС..."},
    {"ClassM1", "Пассажирский (Class M1)"},
    {"ClassM2", "Автобус (Class M2)"},
    {"ClassM3", "Автобус (Class M3)"},
    {"ClassN1", "Легкая грузовая машина (Class N1)"},
    {"ClassN2", "Тяжелая грузовая машина (Class N2)"},
    {"ClassN3", "Тяжелая грузовая машина (Class N3)"},
    {"ClassL1e", "Мотоцикл (Class L1e)"},
    {"ClassL2e", "Мотоцикл (Class L2e)"},
    {"ClassL3e", "Мотоцикл (Class L3e)"},
    {"ClassL4e", "Мотоцикл (Class L4e)"},
    {"ClassL5e", "Мотоцикл (Class L5e)"},
    {"ClassL6e", "Мотоцикл (Class L6e)"},
    {"ClassL7e", "Мотоцикл (Class L7e)"},
};

constexpr ListItemText kVehicleColor[] = {
    {"ColorWhite", "Белый"},       {"ColorBlack", "Черный"},    {"ColorSilver", "Серебристый"},
    {"ColorBlue", "Синий"},        {"ColorYellow", "Желтый"},   {"ColorGrey", "Серый"},
    {"ColorOrange", "Оранжевый"},  {"ColorCitron", "Лимонный"}, {"ColorGreen", "Зеленый"},
    {"ColorBlueLight", "Голубой"}, {"ColorRed", "Красный"},     {"ColorPurple", "Фиолетовый"},
};

constexpr ListItemText kGNSSDatum[] = {
    {"GNSSDatumAbsent", "Не указано"},
    {"GNSSDatumWGS1984", "WGS-1984"},
    {"GNSSDatumPZ90", "PZ-90"},
};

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

QString TextOf(const ListItemText& item) {
    return GetLangText(QLatin1String(item.key), QString::fromUtf8(item.builtin));
}

void RebuildAsGiven(QComboBox& box, std::span<const ListItemText> items) {
    const int index = box.currentIndex();
    try {
        box.clear();
        for (const ListItemText& item : items)
            box.addItem(TextOf(item), QLatin1String(item.key));
        box.setCurrentIndex(index);
    } catch (...) {
        box.setCurrentIndex(std::min(index, box.count() - 1));
        throw;
    }
}

void RebuildSorted(QComboBox& box, std::span<const ListItemText> items) {
    // The chosen item is the one whose text stands in the box; a text that is no item of the
    // list (typed, or added by the box itself when the user pressed Enter) stays as it is.
    const int index = box.isEditable() ? box.findText(box.currentText(), Qt::MatchFixedString)
                                       : box.currentIndex();
    const QString chosenKey = index >= 0 ? box.itemData(index, kKeyRole).toString() : QString();
    const bool keepTyped = box.isEditable() && chosenKey.isEmpty();
    const QString typed = box.currentText();

    std::vector<std::pair<QString, QString>> entries;  // text, key
    entries.reserve(items.size());
    for (const ListItemText& item : items)
        entries.emplace_back(TextOf(item), QLatin1String(item.key));
    QCollator collator;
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

std::span<const ListItemText> MSDFormatVersionItems() {
    return kMSDFormatVersion;
}
std::span<const ListItemText> VehicleTypeItems() {
    return kVehicleType;
}
std::span<const ListItemText> VehicleColorItems() {
    return kVehicleColor;
}
std::span<const ListItemText> GNSSDatumItems() {
    return kGNSSDatum;
}

void RebuildList(QComboBox& box, std::span<const ListItemText> items, ListOrder order) {
    const UpdateBracket bracket(box);
    if (order == ListOrder::Sorted)
        RebuildSorted(box, items);
    else
        RebuildAsGiven(box, items);
}

}  // namespace kvx
