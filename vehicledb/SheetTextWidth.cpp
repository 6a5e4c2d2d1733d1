/*
 * Builds a function that measures text widths for the export. Every character code below the table
 * size is measured once, in a regular and a bold face at pixel size 15, and the widths are kept in
 * one shared table. The returned closure only sums that table per character and uses the font's
 * average width for the rest.
 */
#include "vehicledb/SheetTextWidth.h"

#include <QFont>
#include <QFontMetricsF>
#include <array>
#include <memory>

namespace kvx {

TextWidthFn SheetTextWidth() {
    constexpr int kTableSize = 0x500;  // Latin and Cyrillic
    struct Widths {
        std::array<float, kTableSize> regular{};
        std::array<float, kTableSize> bold{};
        float otherRegular = 0;
        float otherBold = 0;
    };
    // The table is held by a shared pointer so that every copy of the returned function shares one
    // table, which outlives this call.
    auto widths = std::make_shared<Widths>();
    QFont regular(QStringLiteral("Calibri"));
    regular.setPixelSize(15);
    QFont bold = regular;
    bold.setBold(true);
    const QFontMetricsF r(regular);
    const QFontMetricsF b(bold);
    for (int c = 0; c < kTableSize; ++c) {
        widths->regular[size_t(c)] = float(r.horizontalAdvance(QChar(c)));
        widths->bold[size_t(c)] = float(b.horizontalAdvance(QChar(c)));
    }
    widths->otherRegular = float(r.averageCharWidth());
    widths->otherBold = float(b.averageCharWidth());
    // Example: "Ab" in bold adds bold['A'] and bold['b']; a character at or above the table size
    // adds otherBold instead.
    return [widths](const QString& text, bool isBold) {
        double total = 0;
        for (const QChar c : text) {
            if (c.unicode() < kTableSize)
                total += isBold ? widths->bold[c.unicode()] : widths->regular[c.unicode()];
            else
                total += isBold ? widths->otherBold : widths->otherRegular;
        }
        return total;
    };
}

}  // namespace kvx
