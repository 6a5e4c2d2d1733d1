#include "services/SHA1.h"

#include <algorithm>
#include <stdexcept>

namespace kvx {

void TSHA1::Init() {
    FHash.emplace(QCryptographicHash::Sha1);
    FTotal = 0;
}

void TSHA1::Update(const void* Buffer, quint32 Size) {
    if (!FHash)
        throw std::logic_error("TSHA1::Update without Init");
    if (Size == 0)
        return;
    FHash->addData(QByteArrayView(static_cast<const char*>(Buffer), Size));
    FTotal += Size;
}

void TSHA1::UpdateStr(std::string_view Str) {
    // Longer strings go in pieces so that the 32-bit size of Update never cuts them.
    constexpr std::size_t kPiece = 0x40000000;
    while (!Str.empty()) {
        const std::size_t n = std::min(Str.size(), kPiece);
        Update(Str.data(), static_cast<quint32>(n));
        Str.remove_prefix(n);
    }
}

void TSHA1::Final(TSHA1Digest& Digest) {
    if (!FHash)
        throw std::logic_error("TSHA1::Final without Init");
    const QByteArray result = FHash->result();
    std::copy_n(reinterpret_cast<const quint8*>(result.constData()), Digest.size(), Digest.begin());
    // reset() puts the hash back to its initial value, so the message's intermediate state and
    // partial block do not outlive the digest.
    FHash->reset();
    FHash.reset();
    FTotal = 0;
}

void SHA1OfBuffer(const void* Buffer, quint32 Size, TSHA1Digest& Digest) {
    TSHA1 sha;
    sha.Init();
    sha.Update(Buffer, Size);
    sha.Final(Digest);
}

}  // namespace kvx
