// Drives the firmware image checks with arbitrary files and checks what a loaded image must be.
//
// Input: one control byte, then the file. Control bit 0: the payload digest in the header is
// made right for the region the header names (when that region lies in the file), so that
// inputs get past the digest test; bit 1: the unit matches the header's hardware id, version
// and processor id; otherwise the unit is id 7, version 1.02, no processor id.
#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "services/FirmwareImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::uint8_t control = data[0];
    QByteArray file(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    kvx::TFirmwareTarget unit{7, 0x0102, {}};
    if (file.size() >= 384) {
        const quint32 offset = qFromLittleEndian<quint32>(file.constData() + 16);
        const quint32 length = qFromLittleEndian<quint32>(file.constData() + 20);
        if ((control & 1) != 0 && quint64(offset) + length <= quint64(file.size()))
            file.replace(
                108, 20,
                QCryptographicHash::hash(file.mid(offset, length), QCryptographicHash::Sha1));
        if ((control & 2) != 0) {
            const kvx::TFirmwareFileHeader h = kvx::TFirmwareFileHeader::Parse(file);
            unit = {h.hwid, h.hwver, h.uid};
        }
    }

    const kvx::TFirmwareLoadResult result = kvx::FirmwareImage::Check(file, unit);
    const qint64 fileSize = file.size();
    if (fileSize < kvx::kFirmwareMinFileSize || fileSize > kvx::kFirmwareMaxFileSize) {
        KVX_FUZZ_CHECK(result.error == kvx::TFirmwareLoadError::InvalidSize);
        return 0;
    }
    KVX_FUZZ_CHECK(result.image.has_value() == (result.error == kvx::TFirmwareLoadError::None));
    if (!result.image)
        return 0;

    // What a held image must be, whatever the file looked like.
    const kvx::TFirmwareFileHeader fileHeader = kvx::TFirmwareFileHeader::Parse(file);
    const QByteArray& held = result.image->Data();
    const kvx::TFirmwareFileHeader& h = result.image->Header();
    KVX_FUZZ_CHECK(result.fileSize == fileSize);
    KVX_FUZZ_CHECK(h.magic == kvx::kFirmwareMagic);
    KVX_FUZZ_CHECK(h.base == kvx::kBootloaderBase || h.base == kvx::kApplicationBase);
    KVX_FUZZ_CHECK(h.size >= 1024 && h.size % 16 == 0);
    KVX_FUZZ_CHECK(h.size <= (h.base == kvx::kBootloaderBase ? kvx::kBootloaderMaxSize
                                                             : kvx::kApplicationMaxSize));
    KVX_FUZZ_CHECK(fileHeader.offset >= 384 && fileHeader.offset % 16 == 0);
    KVX_FUZZ_CHECK(quint64(fileHeader.offset) + h.size <= quint64(fileSize));
    KVX_FUZZ_CHECK(held.size() == 384 + qint64(h.size));
    KVX_FUZZ_CHECK(h.offset == 384);
    KVX_FUZZ_CHECK(held.left(16) == file.left(16));
    KVX_FUZZ_CHECK(held.mid(20, 364) == file.mid(20, 364));
    KVX_FUZZ_CHECK(held.mid(384) == file.mid(fileHeader.offset, h.size));
    KVX_FUZZ_CHECK(QCryptographicHash::hash(held.mid(384), QCryptographicHash::Sha1) ==
                   held.mid(108, 20));
    KVX_FUZZ_CHECK(h.hwid == unit.hwid && h.hwver >= unit.hwver);
    return 0;
}
