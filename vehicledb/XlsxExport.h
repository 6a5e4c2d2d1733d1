#pragma once

#include <QString>
#include <functional>

#include "vehicledb/ListRow.h"

namespace kvx {

// The width of a text in pixels in the sheet's font (bold or regular).
using TextWidthFn = std::function<double(const QString& text, bool bold)>;
// A measure that needs no fonts: an average width per character of an 11-point sans font.
double EstimatedTextWidth(const QString& text, bool bold);

// Room left beside the widest text of a column, in pixels.
inline constexpr int kColumnMarginPx = 24;

struct XlsxTable {
    QString sheetName;  // an invalid name falls back to the built-in "Лист1"
    ListRow captions;   // the header row
    const ListRows* rows = nullptr;
};

// Writes the workbook: one sheet, a bold header row on grey with the first row frozen, one text
// row per listed row (an empty value is a cell with an empty text), each column as wide as its
// widest text plus the margin. Saved by WriteFileAtomically's rules: the old file survives any
// failure. Returns an empty string, or the reason it failed.
QString ExportXlsx(const QString& path, const XlsxTable& table,
                   const TextWidthFn& width = EstimatedTextWidth);

}  // namespace kvx
