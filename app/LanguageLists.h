#pragma once

#include <span>

#include "config/LangText.h"

class QComboBox;

namespace kvx {

// Fills a list with its items in the current language, sorted in that language's order, in one
// step, with the box's signals blocked so that the rebuild is no user's choice. The chosen item
// stays chosen whatever its new place (the colour box, where the user may also type), and a typed
// text that is no item stays as typed. When an error ends the rebuild early, the box is repainted
// again and its selection restored before the error passes on. (Lists whose index is the value
// keep their items and change only their texts: the editor's language step.)
void RebuildSortedList(QComboBox& box, std::span<const TLangText> items);

}  // namespace kvx
