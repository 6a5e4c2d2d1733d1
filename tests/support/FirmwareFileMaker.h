// Builds firmware image files for tests: a header with the given fields (the fields the tool
// does not read filled with a recognisable pattern), the payload at its offset, the payload's
// SHA-1 digest in the header, and optional bytes between header and payload and after it.
// Nothing here comes from a real product's image.
#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>
#include <array>
#include <cstdint>

namespace kvxtest {

struct FirmwareFileRecipe {
    quint32 magic = 0x3758564B;  // "KVX7"
    quint32 version = 0x01030007;
    quint32 timestamp = 86400;
    quint16 hwid = 7;
    quint16 hwver = 0x0102;
    quint32 offset = 384;
    quint32 size = 1024;
    quint32 base = 0x08008000;
    quint32 flags = 0xA5A5A5A5;
    std::array<quint8, 16> uid{};
    // The payload's bytes are (i * 7 + seed) & 0xFF.
    quint8 seed = 1;
    // Bytes after the payload.
    quint32 trailing = 0;
    // Payload bytes actually written (less than size: a truncated file); -1 = size.
    qint64 writtenPayload = -1;
    bool badDigest = false;
};

inline QByteArray MakeFirmwarePayload(quint32 size, quint8 seed) {
    QByteArray payload(qsizetype(size), '\0');
    for (quint32 i = 0; i < size; ++i)
        payload[i] = char((i * 7 + seed) & 0xFF);
    return payload;
}

inline QByteArray MakeFirmwareFile(const FirmwareFileRecipe& s) {
    QByteArray header(384, '\0');
    // Reserved, signature and the rest: a pattern, so that a test sees them travel untouched.
    for (int i = 28; i < 384; ++i)
        header[i] = char((i * 13 + 5) & 0xFF);
    char* h = header.data();
    qToLittleEndian<quint32>(s.magic, h + 0);
    qToLittleEndian<quint32>(s.version, h + 4);
    qToLittleEndian<quint32>(s.timestamp, h + 8);
    qToLittleEndian<quint16>(s.hwid, h + 12);
    qToLittleEndian<quint16>(s.hwver, h + 14);
    qToLittleEndian<quint32>(s.offset, h + 16);
    qToLittleEndian<quint32>(s.size, h + 20);
    qToLittleEndian<quint32>(s.base, h + 24);
    qToLittleEndian<quint32>(s.flags, h + 28);
    for (int i = 0; i < 16; ++i)
        header[32 + i] = char(s.uid[i]);
    const QByteArray payload = MakeFirmwarePayload(s.size, s.seed);
    QByteArray digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha1);
    if (s.badDigest)
        digest[19] = char(digest[19] ^ 0x01);
    header.replace(108, 20, digest);

    QByteArray file = header;
    // Between the header and the payload: bytes the tool must ignore.
    if (s.offset > 384)
        file += QByteArray(qsizetype(s.offset - 384), '\x5A');
    const qint64 written = s.writtenPayload < 0 ? qint64(s.size) : s.writtenPayload;
    file += payload.left(written);
    file += QByteArray(qsizetype(s.trailing), '\x3C');
    return file;
}

}  // namespace kvxtest
