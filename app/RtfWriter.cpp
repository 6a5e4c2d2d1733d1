/*
 * Turns a text document into RTF bytes. The body is written first while the colour table fills,
 * and then the header, with its font and colour tables, is put in front of it.
 */
#include "app/RtfWriter.h"

#include <QColor>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <vector>

namespace kvx {

namespace {

// Index of a colour in the colour table; 0 is the reader's automatic colour.
int ColourIndex(std::vector<QRgb>& table, const QColor& colour) {
    const QRgb rgb = colour.rgb();
    // The search is linear. Indices start at 1 to match the empty first entry of the colour table,
    // so the first colour seen gets 1 and a repeat of it gets 1 again.
    for (size_t i = 0; i < table.size(); ++i) {
        if (table[i] == rgb)
            return static_cast<int>(i) + 1;
    }
    table.push_back(rgb);
    return static_cast<int>(table.size());
}

void AppendEscaped(QByteArray& out, const QString& text) {
    // The loop walks UTF-16 code units, so a character outside the basic plane becomes two
    // escapes. Control characters other than tab and line ends are dropped.
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'{' || u == u'}') {
            out += '\\';
            out += static_cast<char>(u);
        } else if (u == u'\t') {
            out += "\\tab ";
        } else if (u == u'\n' || u == 0x2028) {
            out += "\\line ";
        } else if (u >= 0x20 && u < 0x80) {
            out += static_cast<char>(u);
        } else if (u >= 0x20) {
            // \uN takes a signed 16-bit number, then one fallback character for old readers.
            out += "\\u" + QByteArray::number(static_cast<qint16>(u)) + '?';
        }
    }
}

}  // namespace

QByteArray DocumentToRtf(const QTextDocument& document, int pointSize) {
    std::vector<QRgb> colours;
    QByteArray body;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat format = fragment.charFormat();
            // A run without a foreground of its own gets cf0, the reader's automatic colour.
            const int colour = format.hasProperty(QTextFormat::ForegroundBrush)
                                   ? ColourIndex(colours, format.foreground().color())
                                   : 0;
            const bool bold = format.fontWeight() >= QFont::Bold;
            // Each fragment is its own group, so its colour and bold end with it.
            body += "{\\cf" + QByteArray::number(colour) + (bold ? "\\b " : " ");
            AppendEscaped(body, fragment.text());
            body += '}';
        }
        // Paragraph breaks go between blocks only; the last one is written after the whole body.
        if (block.next().isValid())
            body += "\\par\n";
    }

    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss ";
    AppendEscaped(rtf, document.defaultFont().family());
    rtf += ";}}\n{\\colortbl ;";
    for (const QRgb rgb : colours) {
        rtf += "\\red" + QByteArray::number(qRed(rgb)) + "\\green" +
               QByteArray::number(qGreen(rgb)) + "\\blue" + QByteArray::number(qBlue(rgb)) + ';';
    }
    // fs counts half-points, so a pointSize of 8 gives fs16. uc1 tells readers that each Unicode
    // escape is followed by one fallback character.
    rtf += "}\n\\uc1\\pard\\f0\\fs" + QByteArray::number(pointSize * 2) + ' ' + body + "\\par\n}\n";
    return rtf;
}

}  // namespace kvx
