#include "storage/TextCodec.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kvx {

namespace {

constexpr const char* kCp1251 = "windows-1251";

// ICU writes its own substitution byte, SUB, for a character the code page lacks.
constexpr char kIcuSubstitute = '\x1A';

bool StartsWith(QByteArrayView bytes, QByteArrayView prefix) {
    return bytes.size() >= prefix.size() && bytes.first(prefix.size()) == prefix;
}

QString DecodeUnicode(QStringConverter::Encoding encoding, QByteArrayView bytes) {
    // The caller has already removed the mark; a second one belongs to the text.
    QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

}  // namespace

QString DecodeText(QByteArrayView bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF"))
        return DecodeUnicode(QStringConverter::Utf8, bytes.sliced(3));
    if (StartsWith(bytes, "\xFF\xFE"))
        return DecodeUnicode(QStringConverter::Utf16LE, bytes.sliced(2));
    if (StartsWith(bytes, "\xFE\xFF"))
        return DecodeUnicode(QStringConverter::Utf16BE, bytes.sliced(2));
    return DecodeCp1251(bytes);
}

QString DecodeCp1251(QByteArrayView bytes) {
    QStringDecoder decoder(kCp1251, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

QByteArray EncodeCp1251(QStringView text) {
    QStringEncoder encoder(kCp1251, QStringConverter::Flag::Stateless);
    QByteArray bytes = encoder.encode(text);
    if (!encoder.hasError())
        return bytes;

    // The code page holds one byte per character, so output byte i belongs to the i-th code
    // point of the input. A SUB that the input did not contain marks a missing character.
    qsizetype in = 0;
    qsizetype out = 0;
    for (; in < text.size() && out < bytes.size(); ++in, ++out) {
        const QChar c = text[in];
        if (c.isHighSurrogate() && in + 1 < text.size() && text[in + 1].isLowSurrogate())
            ++in;
        if (bytes[out] == kIcuSubstitute && c != QChar(0x1A))
            bytes[out] = '?';
    }
    // ICU drops an unpaired high surrogate at the very end instead of substituting it.
    if (in == text.size() - 1 && text.back().isHighSurrogate())
        bytes.append('?');
    return bytes;
}

}  // namespace kvx
