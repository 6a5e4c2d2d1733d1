#pragma once

#include <span>

class QComboBox;

namespace kvx {

// One item of a list whose items are interface texts: its language key and built-in Russian text
// (UTF-8). The item's position in its table is the value the editor maps it to.
struct ListItemText {
    const char* key;
    const char* builtin;
};

// The window's four lists of texts, in item order.
std::span<const ListItemText> MSDFormatVersionItems();
std::span<const ListItemText> VehicleTypeItems();
std::span<const ListItemText> VehicleColorItems();
std::span<const ListItemText> GNSSDatumItems();

enum class ListOrder {
    AsGiven,  // the item index is the value: the selected index is kept
    Sorted,   // shown in the current language's alphabetical order: the selected item is kept
};

// Fills a list with its items in the current language in one step, with the box's signals
// blocked so that the rebuild is no user's choice. An AsGiven list keeps its selected index. A
// Sorted list (the colour box, where the user may also type) keeps the chosen item whatever its
// new place, and a typed text that is no item stays as typed. When an error ends the rebuild
// early, the box is repainted again and its selection restored before the error passes on.
void RebuildList(QComboBox& box, std::span<const ListItemText> items, ListOrder order);

}  // namespace kvx
