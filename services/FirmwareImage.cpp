/*
 * Parses the fixed-offset little-endian header of a firmware file, checks the file against it and
 * the connected unit, and rebuilds it into the image the update sends. Load reads the file under a
 * size cap and turns read failures into load errors. Check then tests size, layout, unit fit and
 * the payload's SHA-1 digest in that order, and each failure returns its own error. A passing file
 * becomes its header followed directly by the payload, with the offset field rewritten to match.
 * FirmwareLoadErrorText and FirmwareInfoLines turn errors and headers into text in the current
 * language.
 */
#include "services/FirmwareImage.h"

#include <QDateTime>
#include <QTimeZone>
#include <QtEndian>
#include <algorithm>
#include <exception>
#include <new>

#include "link/Identity.h"
#include "services/FirmwareLog.h"
#include "storage/RegularFile.h"
#include "text/LangText.h"

namespace kvx {
namespace {

// Reads a T at a byte offset whatever the host byte order; Parse only calls it after checking that
// the whole header is present.
template <class T>
T Field(const QByteArray& bytes, int offset) {
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

bool AllZero(const std::array<quint8, 12>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](quint8 b) { return b == 0; });
}

// Only error and fileSize are set, so image stays nullopt and detail empty.
FirmwareImage::LoadResult Failed(TFirmwareLoadError error, qint64 fileSize = 0) {
    FirmwareImage::LoadResult result;
    result.error = error;
    result.fileSize = fileSize;
    return result;
}

}  // namespace

// Shorter input returns the default header; its zero magic then fails FirmwareLayoutValid.
TFirmwareFileHeader TFirmwareFileHeader::Parse(const QByteArray& bytes) {
    TFirmwareFileHeader h;
    if (bytes.size() < qsizetype(kFirmwareHeaderSize))
        return h;
    h.magic = Field<quint32>(bytes, 0);
    h.version = Field<quint32>(bytes, 4);
    h.timestamp = Field<quint32>(bytes, 8);
    h.hwid = Field<quint16>(bytes, 12);
    h.hwver = Field<quint16>(bytes, 14);
    h.offset = Field<quint32>(bytes, kOffsetField);
    h.size = Field<quint32>(bytes, 20);
    h.base = Field<quint32>(bytes, 24);
    h.flags = Field<quint32>(bytes, 28);
    // Each copy takes exactly its array's length, so the uid gets 12 bytes from offset 32.
    std::copy_n(bytes.constData() + kUidField, h.uid.size(), h.uid.begin());
    std::copy_n(bytes.constData() + kDigestField, h.digest.size(), h.digest.begin());
    return h;
}

// None has no message and falls through to the empty string after the switch.
QString FirmwareLoadErrorText(TFirmwareLoadError error) {
    switch (error) {
        case TFirmwareLoadError::None:
            break;
        case TFirmwareLoadError::UnableOpen:
            return GetLangText(QStringLiteral("UnableOpenFirmwareFile"),
                               QStringLiteral("Не удалось открыть файл прошивки"));
        case TFirmwareLoadError::InvalidSize:
            return GetLangText(QStringLiteral("InvalidFirmwareFileSize"),
                               QStringLiteral("Неверный размер файла прошивки"));
        case TFirmwareLoadError::UnableRead:
            return GetLangText(QStringLiteral("UnableReadFirmwareFile"),
                               QStringLiteral("Ошибка чтения файла прошивки"));
        case TFirmwareLoadError::InvalidFormat:
            return GetLangText(QStringLiteral("InvalidFirmwareFileFormat"),
                               QStringLiteral("Неверный формат файла прошивки"));
        case TFirmwareLoadError::Incompatible:
            return GetLangText(QStringLiteral("IncompatibleFirmwareFile"),
                               QStringLiteral("Прошивка не совместима с данным устройством"));
        case TFirmwareLoadError::Corrupted:
            return GetLangText(
                QStringLiteral("CorruptedFirmwareFile"),
                QStringLiteral("Файл прошивки повреждён, либо имеет неизвестный формат"));
        case TFirmwareLoadError::Unexpected:
            return GetLangText(QStringLiteral("UnexpectedError"),
                               QStringLiteral("Неожиданная ошибка при открытии файла прошивки"));
    }
    return {};
}

// Example: a 0x1580-byte file with offset 0x180 and size 0x1400 passes: the size is at least 1024
// and a multiple of 16, 0x1400 fits in 0x1580 − 384, and offset 384 is aligned and leaves exactly
// 0x1400 bytes. The base then decides the cap.
bool FirmwareLayoutValid(const TFirmwareFileHeader& h, quint64 fileSize) {
    // Every comparison is made in 64 bits, so no difference can wrap around.
    const quint64 size = h.size;
    const quint64 offset = h.offset;
    // fileSize < kFirmwareHeaderSize is tested before fileSize − kFirmwareHeaderSize is formed,
    // and offset >= fileSize before fileSize − offset, so the unsigned subtractions are reached
    // only when they cannot go below zero.
    if (h.magic != kFirmwareMagic || size < kFirmwareMinPayload || size % 16 != 0 ||
        fileSize < kFirmwareHeaderSize || size > fileSize - kFirmwareHeaderSize ||
        offset >= fileSize || fileSize - offset < size || offset < kFirmwareHeaderSize ||
        offset % 16 != 0)
        return false;
    // Only the two known load addresses are accepted, each with its own payload cap; any other
    // base fails.
    if (h.base == kBootloaderBase)
        return size <= kBootloaderMaxSize;
    if (h.base == kApplicationBase)
        return size <= kApplicationMaxSize;
    return false;
}

bool FirmwareSuitsUnit(const TFirmwareFileHeader& h, const TFirmwareTarget& unit) {
    // A newer hardware version passes and an older one fails: an image with hwver 0x0102 suits a
    // unit at 0x0101 but not one at 0x0103.
    if (h.hwid != unit.hwid || h.hwver < unit.hwver)
        return false;
    return AllZero(h.uid) || AllZero(unit.uid) || h.uid == unit.uid;
}

namespace {

FirmwareImage::LoadResult Unexpected(const QString& detail) {
    FirmwareImage::LoadResult result = Failed(TFirmwareLoadError::Unexpected);
    result.detail = detail;
    return result;
}

}  // namespace

std::optional<FirmwareImage> FirmwareImage::FromData(const QByteArray& data) {
    // At least one payload byte is required; a header alone gives no image.
    if (data.size() <= int(kFirmwareHeaderSize))
        return std::nullopt;
    const TFirmwareFileHeader header = TFirmwareFileHeader::Parse(data);
    // The sum is formed in 64 bits, so a size field near the 32-bit limit cannot wrap it.
    if (quint64(data.size()) != quint64(kFirmwareHeaderSize) + header.size)
        return std::nullopt;
    return FirmwareImage(data, header);
}

FirmwareImage::LoadResult FirmwareImage::Load(const QString& path, const TFirmwareTarget& unit) {
    // Allocation failures and other standard exceptions raised while reading or checking are
    // logged and returned as Unexpected, with the exception's text as detail.
    try {
        // No image is larger than the largest file: one beyond it is not read at all.
        const FileContents file = ReadRegularFile(path, kFirmwareMaxFileSize);
        switch (file.error.kind) {
            case FileReadError::None:
                return Check(file.bytes, unit);
            case FileReadError::TooLarge:
                return Failed(TFirmwareLoadError::InvalidSize);
            case FileReadError::CannotRead:
                return Failed(TFirmwareLoadError::UnableRead);
            // An unopenable path and a path that is not a regular file both fall through to
            // UnableOpen.
            case FileReadError::CannotOpen:
            case FileReadError::NotAFile:
                break;
        }
        return Failed(TFirmwareLoadError::UnableOpen);
    } catch (const std::bad_alloc&) {
        qCWarning(lcFirmware) << "firmware file" << path << ": out of memory";
        return Unexpected(QStringLiteral("Out of memory"));
    } catch (const std::exception& e) {
        qCWarning(lcFirmware) << "firmware file" << path << ":" << e.what();
        return Unexpected(QString::fromLocal8Bit(e.what()));
    }
}

FirmwareImage::LoadResult FirmwareImage::Check(const QByteArray& file,
                                               const TFirmwareTarget& unit) {
    const qint64 fileSize = file.size();
    // The range is tested here as well, since Check can be given bytes in memory without Load's
    // cap. 0x580 is 1408, the 384-byte header plus the 1024-byte minimum payload.
    if (fileSize < kFirmwareMinFileSize || fileSize > kFirmwareMaxFileSize)
        return Failed(TFirmwareLoadError::InvalidSize);
    // Only the header is copied; any bytes between the header and the payload's offset are left
    // out of the rebuilt image. The size check above guarantees 384 bytes.
    QByteArray data = file.first(kFirmwareHeaderSize);
    const TFirmwareFileHeader header = TFirmwareFileHeader::Parse(data);
    if (!FirmwareLayoutValid(header, quint64(fileSize)))
        return Failed(TFirmwareLoadError::InvalidFormat);
    if (!FirmwareSuitsUnit(header, unit))
        return Failed(TFirmwareLoadError::Incompatible);
    // The layout check keeps the payload inside the file.
    const QByteArray payload = file.sliced(header.offset, header.size);
    data += payload;
    // The payload now starts right after the header, so the offset field is set to 384 to describe
    // the held layout.
    qToLittleEndian<quint32>(kFirmwareHeaderSize, data.data() + TFirmwareFileHeader::kOffsetField);
    TSHA1Digest digest{};
    // The digest covers the payload alone, not the header.
    SHA1OfBuffer(payload.constData(), header.size, digest);
    if (digest != header.digest)
        return Failed(TFirmwareLoadError::Corrupted);
    LoadResult result;
    result.fileSize = fileSize;
    // The rebuilt data is exactly 384 + size bytes with size at least 1024, so FromData accepts it
    // and error stays None.
    result.image = FromData(data);
    return result;
}

// Whether the kind and version labels say bootloader or firmware follows IsBootloader; the version
// and build-time lines appear only when their fields are nonzero.
QStringList FirmwareInfoLines(const TFirmwareFileHeader& h, const QString& path, qint64 fileSize) {
    const bool boot = h.IsBootloader();
    const QString indent = QStringLiteral("    ");
    QStringList lines;
    lines << (boot ? GetLangText(QStringLiteral("BootloaderUpdateFile"),
                                 QStringLiteral("Файл обновления загрузчика"))
                   : GetLangText(QStringLiteral("FirmwareUpdateFile"),
                                 QStringLiteral("Файл обновления прошивки"))) +
                 u':';
    lines << indent + path;
    lines << GetLangText(QStringLiteral("FileSize"), QStringLiteral("Размер файла")) + u':';
    lines << indent + QString::number(fileSize) + u' ' +
                 GetLangText(QStringLiteral("Bytes"), QStringLiteral("байт"));
    if (h.version != 0) {
        lines << (boot ? GetLangText(QStringLiteral("BootloaderVersion"),
                                     QStringLiteral("Версия загрузчика"))
                       : GetLangText(QStringLiteral("FirmwareVersion"),
                                     QStringLiteral("Версия прошивки"))) +
                     u':';
        lines << indent + FormatVersion32(h.version);
    }
    if (h.timestamp != 0) {
        // Example: a timestamp of 86400 is shown one day after this epoch, at 00:00:00 UTC.
        const QDateTime epoch(QDate(2020, 1, 1), QTime(0, 0), QTimeZone::utc());
        const QDateTime at = epoch.addSecs(h.timestamp);
        lines << GetLangText(QStringLiteral("Timestamp"), QStringLiteral("Дата сборки")) + u':';
        lines << indent + at.toString(QStringLiteral("dd-MM-yyyy  HH:mm:ss")) +
                     QStringLiteral("  UTC");
    }
    return lines;
}

}  // namespace kvx
