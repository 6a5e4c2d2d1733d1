#pragma once

#include <span>

#include "config/LangText.h"

class QComboBox;

namespace kvx {

enum class ListOrder {
    AsGiven,  // the item index is the value: the selected index is kept
    Sorted,   // shown in the current language's alphabetical order: the selected item is kept
};

// Fills a list with its items in the current language in one step, with the box's signals
// blocked so that the rebuild is no user's choice. An AsGiven list keeps its selected index. A
// Sorted list (the colour box, where the user may also type) keeps the chosen item whatever its
// new place, and a typed text that is no item stays as typed. When an error ends the rebuild
// early, the box is repainted again and its selection restored before the error passes on.
void RebuildList(QComboBox& box, std::span<const TLangText> items, ListOrder order);

}  // namespace kvx
