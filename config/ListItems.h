// The items of the window's four lists of texts, in item order: the editor maps an item's index
// to the value it stores, the colour list is shown sorted in the current language.
#pragma once

#include "config/LangText.h"

namespace kvx {

inline constexpr TLangText kMSDFormatVersionItems[] = {
    {"Default", "По умолчанию"},
    {"MSDVersion1", "Версия 1"},
    {"MSDVersion2", "Версия 2"},
};

inline constexpr TLangText kVehicleTypeItems[] = {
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

inline constexpr TLangText kVehicleColorItems[] = {
    {"ColorWhite", "Белый"},       {"ColorBlack", "Черный"},    {"ColorSilver", "Серебристый"},
    {"ColorBlue", "Синий"},        {"ColorYellow", "Желтый"},   {"ColorGrey", "Серый"},
    {"ColorOrange", "Оранжевый"},  {"ColorCitron", "Лимонный"}, {"ColorGreen", "Зеленый"},
    {"ColorBlueLight", "Голубой"}, {"ColorRed", "Красный"},     {"ColorPurple", "Фиолетовый"},
};

inline constexpr TLangText kGNSSDatumItems[] = {
    {"GNSSDatumAbsent", "Не указано"},
    {"GNSSDatumWGS1984", "WGS-1984"},
    {"GNSSDatumPZ90", "PZ-90"},
};

}  // namespace kvx
