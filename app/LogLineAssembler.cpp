/*
 * Assembles received bytes into lines in a buffer kept across Feed calls, so a line may span
 * batches.
 */
#include "app/LogLineAssembler.h"

namespace kvx {

void TLogLineAssembler::Feed(QByteArrayView bytes, bool paused,
                             const std::function<void(const QString&)>& sink) {
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        // CR and LF each end a line; the empty line between CR and LF is skipped.
        if (b == 10 || b == 13) {
            if (FRxLogIdx == 0)
                continue;
            if (!paused) {
                if (FRxLogIdx >= kCapacity)
                    sink(QString::fromUtf16(FRxLogBuf.data(), kCapacity - 4) +
                         QStringLiteral("..."));
                else
                    sink(QString::fromUtf16(FRxLogBuf.data(), FRxLogIdx));
            }
            // Cleared even while paused, so the next line starts clean.
            FRxLogIdx = 0;
        } else if (b == 9 || b >= 32) {
            if (FRxLogIdx < kCapacity)
                FRxLogBuf[FRxLogIdx++] = b;
        }
    }
}

}  // namespace kvx
