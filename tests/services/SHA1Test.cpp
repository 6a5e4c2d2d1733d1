/*
 * Checks the SHA-1 service against the sha1sum tool and against itself: one-shot digests of
 * buffers of many sizes, incremental updates in uneven pieces, and the rule that Final ends a
 * message and Init must come before any Update.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QProcess>
#include <QStandardPaths>

#include "services/SHA1.h"

namespace {

// Deterministic bytes that vary with position and seed.
QByteArray Bytes(int size, int seed) {
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed) & 0xFF);
    return bytes;
}

// The digest sha1sum gives for the same bytes, in hexadecimal.
QByteArray Sha1sum(const QByteArray& bytes) {
    // Returns an empty array if sha1sum cannot start, which then fails the comparison; the first
    // 40 characters of its output are the hex digest.
    QProcess process;
    process.start(QStringLiteral("sha1sum"), {QStringLiteral("-")});
    if (!process.waitForStarted())
        return {};
    process.write(bytes);
    process.closeWriteChannel();
    process.waitForFinished();
    return process.readAllStandardOutput().left(40);
}

// Turns the raw digest into lowercase hexadecimal, the form sha1sum prints.
QByteArray Hex(const kvx::TSHA1Digest& digest) {
    return QByteArray(reinterpret_cast<const char*>(digest.data()), qsizetype(digest.size()))
        .toHex();
}

bool HaveSha1sum() {
    return !QStandardPaths::findExecutable(QStringLiteral("sha1sum")).isEmpty();
}

TEST(SHA1, OfBufferMatchesSha1sumAroundTheBlockEdges) {
    if (!HaveSha1sum())
        GTEST_SKIP() << "sha1sum is not installed";
    // Sizes around 55/56 and 119/120 straddle the point where the padding byte and 8-byte length
    // stop fitting in the last 64-byte block.
    for (const int size : {0, 1, 55, 56, 63, 64, 65, 119, 120, 128, 1000, 65536 + 17}) {
        const QByteArray bytes = Bytes(size, size);
        kvx::TSHA1Digest digest{};
        kvx::SHA1OfBuffer(bytes.constData(), quint32(bytes.size()), digest);
        EXPECT_EQ(Hex(digest), Sha1sum(bytes)) << size << " bytes";
    }
}

TEST(SHA1, UnevenPiecesGiveTheDigestOfTheWhole) {
    const QByteArray bytes = Bytes(5000, 3);
    kvx::TSHA1Digest whole{};
    kvx::SHA1OfBuffer(bytes.constData(), quint32(bytes.size()), whole);

    kvx::TSHA1 sha;
    sha.Init();
    int pos = 0;
    int piece = 0;
    // Pieces of 0, 1, 2, 63, 64, 65, ... bytes: partial blocks completed and left over.
    const int lengths[] = {0, 1, 2, 63, 64, 65, 127, 3, 200, 0, 55};
    // Lengths cycle until the 5000 bytes run out, the last piece cut to what remains.
    while (pos < bytes.size()) {
        const int n = std::min<int>(lengths[piece++ % std::size(lengths)], bytes.size() - pos);
        sha.Update(bytes.constData() + pos, quint32(n));
        pos += n;
    }
    EXPECT_EQ(sha.Total(), quint64(bytes.size()));
    kvx::TSHA1Digest pieces{};
    sha.Final(pieces);
    EXPECT_EQ(pieces, whole);
}

TEST(SHA1, UpdateStrHashesTheBytesAsTheyAre) {
    kvx::TSHA1 sha;
    sha.Init();
    sha.UpdateStr(std::string_view("abc"));
    kvx::TSHA1Digest digest{};
    sha.Final(digest);
    // The known digest of "abc"; UpdateStr must add its three bytes unchanged.
    EXPECT_EQ(Hex(digest), QByteArray("a9993e364706816aba3e25717850c26c9cd0d89d"));
}

TEST(SHA1, FinalForgetsTheMessageAndNeedsInitAgain) {
    kvx::TSHA1 sha;
    EXPECT_THROW(sha.Update("x", 1), std::logic_error);
    sha.Init();
    sha.Update("abc", 3);
    kvx::TSHA1Digest digest{};
    sha.Final(digest);
    // After Final, the object is uninitialized with its total reset, so both Update and Final
    // throw until Init.
    EXPECT_FALSE(sha.Initialized());
    EXPECT_EQ(sha.Total(), 0u);
    EXPECT_THROW(sha.Update("x", 1), std::logic_error);
    kvx::TSHA1Digest again{};
    EXPECT_THROW(sha.Final(again), std::logic_error);
    // A new message after Init starts from nothing of the old one.
    sha.Init();
    sha.Update("abc", 3);
    sha.Final(again);
    EXPECT_EQ(again, digest);
}

}  // namespace
