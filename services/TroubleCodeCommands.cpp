/*
 * Runs the trouble-code and status commands over a CommandChannel. ReadTroubleCodes reads the
 * flash area one record at a time, decodes each record with the TroubleCodes helpers and passes it
 * to the callback as it goes. ClearTroubleCodes erases the area's sector, and ReadDeviceStatus
 * returns the lines of the "status" answer.
 */
#include "services/TroubleCodeCommands.h"

#include <array>

#include "link/AnswerFields.h"
#include "services/FlashErase.h"

namespace kvx {
namespace {

constexpr int kReadTimeoutMs = 3000;
constexpr int kClearTimeoutMs = 3000;
constexpr int kStatusTimeoutMs = 2000;

}  // namespace

TDTCReadResult ReadTroubleCodes(CommandChannel& channel,
                                const std::function<void(int n, const TDTCRecord&)>& onRecord) {
    TDTCReadResult result;
    QStringList lines;
    // 4096 / 16 gives at most 256 reads, at offsets 0 to 4080.
    for (int offset = 0; offset < kTroubleCodeAreaSize; offset += kTroubleCodeRecordSize) {
        const int n = offset / kTroubleCodeRecordSize + 1;
        std::array<quint8, kTroubleCodeRecordSize> bytes{};
        // The address is written in decimal; for example, the second record is read with "sfrd
        // a=536592 l=16".
        const auto command = QStringLiteral("sfrd a=%1 l=%2")
                                 .arg(kTroubleCodeArea + static_cast<quint32>(offset))
                                 .arg(kTroubleCodeRecordSize);
        if (channel.SendCmd(command, kReadTimeoutMs, lines) != RECV_OK || lines.isEmpty() ||
            !ParseHexData(lines.first(), bytes)) {
            result.outcome = TDTCReadResult::Failed;
            result.failedRecord = n;
            return result;
        }
        const TDTCRecord record = DTCRecordFromBytes(bytes);
        // The erased record is neither reported nor counted.
        if (IsEmptyDTCRecord(record))
            break;
        onRecord(n, record);
        ++result.records;
    }
    result.outcome = result.records > 0 ? TDTCReadResult::Listed : TDTCReadResult::Empty;
    return result;
}

TClearOutcome ClearTroubleCodes(CommandChannel& channel) {
    const TRecvState erased = EraseFlashSector(channel, kTroubleCodeArea, kClearTimeoutMs);
    if (erased == RECV_OK)
        return TClearOutcome::Cleared;
    // A lost answer means the erase may still have happened, so it is kept apart from a refusal.
    return AnswerLost(erased) ? TClearOutcome::Unconfirmed : TClearOutcome::Refused;
}

std::optional<QStringList> ReadDeviceStatus(CommandChannel& channel) {
    QStringList lines;
    if (channel.SendCmd(QStringLiteral("status"), kStatusTimeoutMs, lines) != RECV_OK)
        return std::nullopt;
    return lines;
}

}  // namespace kvx
