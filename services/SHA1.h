// SHA-1 digests of firmware payloads: a streaming object and a one-shot routine. The compression
// itself is Qt's (QCryptographicHash); this keeps the interface the image check is written
// against.
#pragma once

#include <QByteArrayView>
#include <QCryptographicHash>
#include <QtGlobal>
#include <array>
#include <optional>
#include <string_view>

namespace kvx {

using TSHA1Digest = std::array<quint8, 20>;

class TSHA1 {
public:
    // Starts a new message; needed before the first Update and again after Final.
    void Init();
    // Hashes Size bytes from Buffer; the message may come in pieces of any length. Size 0 does
    // nothing. Throws std::logic_error when Init has not been called.
    void Update(const void* Buffer, quint32 Size);
    // Hashes the bytes of an 8-bit string as they are, without a terminator.
    void UpdateStr(std::string_view Str);
    // Writes the digest (FIPS 180-4 byte order) and forgets the message: nothing of it stays in
    // the object, which needs Init before it hashes again. Throws std::logic_error without Init.
    void Final(TSHA1Digest& Digest);

    // Bytes hashed since Init; 0 after Final.
    quint64 Total() const { return FTotal; }
    bool Initialized() const { return FHash.has_value(); }

private:
    std::optional<QCryptographicHash> FHash;
    quint64 FTotal = 0;
};

void SHA1OfBuffer(const void* Buffer, quint32 Size, TSHA1Digest& Digest);

}  // namespace kvx
