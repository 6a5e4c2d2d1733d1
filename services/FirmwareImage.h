// Firmware image files (".fwu"): a 384-byte header, then somewhere later the payload. The class
// reads a file, checks its size, its header layout, that it suits the connected unit and the
// payload's SHA-1 digest, and holds the image as the update sends it: the header (with its
// payload offset rewritten to 384) followed directly by the payload.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <optional>

#include "services/SHA1.h"

namespace kvx {

constexpr quint32 kFirmwareHeaderSize = 384;
constexpr quint32 kFirmwareMagic = 0x3758564B;  // "KVX7" read as a little-endian word
constexpr quint32 kBootloaderBase = 0x08000000;
constexpr quint32 kApplicationBase = 0x08008000;
constexpr quint32 kBootloaderMaxSize = 0x7000;
constexpr quint32 kApplicationMaxSize = 0x78000;
constexpr quint32 kFirmwareMinPayload = 1024;
constexpr qint64 kFirmwareMinFileSize = 0x580;
constexpr qint64 kFirmwareMaxFileSize = 0x400000;

// The header fields the tool reads; every other byte travels to the unit untouched.
struct TFirmwareFileHeader {
    quint32 magic = 0;
    quint32 version = 0;    // major in bits 31..24, minor 23..16, build 15..0; 0 = not given
    quint32 timestamp = 0;  // seconds since 2020-01-01 00:00:00 UTC; 0 = not given
    quint16 hwid = 0;
    quint16 hwver = 0;  // a*256 + b
    quint32 offset = 0;
    quint32 size = 0;
    quint32 base = 0;
    quint32 flags = 0;
    std::array<quint8, 12> uid{};  // the compared part of the 16-byte field
    TSHA1Digest digest{};

    // Field offsets inside the header.
    static constexpr int kOffsetField = 16;
    static constexpr int kUidField = 32;
    static constexpr int kDigestField = 108;

    // Reads the fields from the first 384 bytes of `bytes`; all zero when it is shorter.
    static TFirmwareFileHeader Parse(const QByteArray& bytes);

    bool IsBootloader() const { return base == kBootloaderBase; }
};

// The connected unit's identity that decides whether an image suits it.
struct TFirmwareTarget {
    quint16 hwid = 0;
    quint16 hwver = 0;
    std::array<quint8, 12> uid{};  // all zero: the unit did not report one
};

enum class TFirmwareLoadError {
    None,
    UnableOpen,     // "UnableOpenFirmwareFile"
    InvalidSize,    // "InvalidFirmwareFileSize"
    UnableRead,     // "UnableReadFirmwareFile"
    InvalidFormat,  // "InvalidFirmwareFileFormat"
    Incompatible,   // "IncompatibleFirmwareFile"
    Corrupted,      // "CorruptedFirmwareFile"
    Unexpected,     // "UnexpectedError"
};

// The message of a load error in the current language.
QString FirmwareLoadErrorText(TFirmwareLoadError error);

// The layout rules of a header in a file of `fileSize` bytes, in the order a file is checked.
bool FirmwareLayoutValid(const TFirmwareFileHeader& header, quint64 fileSize);
// Hardware id, hardware version (the image may be for a newer one) and processor id (all zero
// on either side matches any).
bool FirmwareSuitsUnit(const TFirmwareFileHeader& header, const TFirmwareTarget& unit);

struct TFirmwareLoadResult;

class FirmwareImage {
public:
    using LoadResult = TFirmwareLoadResult;
    // Reads and checks the file; only a file that passes every check gives an image.
    static LoadResult Load(const QString& path, const TFirmwareTarget& unit);
    // The same checks on a file already in memory (the size checks use bytes.size()).
    static LoadResult Check(const QByteArray& file, const TFirmwareTarget& unit);

    // Header and payload, exactly 384 + size bytes, the header's offset set to 384.
    const QByteArray& Data() const { return FData; }
    const TFirmwareFileHeader& Header() const { return FHeader; }

    // Wraps image data as held (header and payload); nullopt unless its length matches the
    // header's size.
    static std::optional<FirmwareImage> FromData(const QByteArray& data);

private:
    FirmwareImage(QByteArray data, const TFirmwareFileHeader& header)
        : FData(std::move(data)), FHeader(header) {}

    QByteArray FData;
    TFirmwareFileHeader FHeader;
};

struct TFirmwareLoadResult {
    TFirmwareLoadError error = TFirmwareLoadError::None;
    QString detail;  // the system's text of an unexpected error
    qint64 fileSize = 0;
    std::optional<FirmwareImage> image;
};

// The lines that describe a loaded image: its kind, path, file size, version and build time.
QStringList FirmwareInfoLines(const TFirmwareFileHeader& header, const QString& path,
                              qint64 fileSize);

}  // namespace kvx
