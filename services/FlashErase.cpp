/*
 * Reads the flash capacity from the "sfid" answer and turns it into an ErasePlan of sector
 * commands starting at kDataAreaStart. It runs those commands in order on the channel, reporting
 * once when erasing starts and again at each change of percentage.
 */
#include "services/FlashErase.h"

#include <algorithm>

#include "link/AnswerFields.h"

namespace kvx {

bool ParseFlashID(const QString& Line, quint32& ID, quint32& CAP) {
    QString value;
    // One scratch string serves both tags, and the chain stops at the first tag that is missing or
    // not a number, so ID may already be set when CAP is not.
    return GetTagValue(Line, QStringLiteral("ID"), value) && TryHexToCardinal(value, ID) &&
           GetTagValue(Line, QStringLiteral("CAP"), value) && TryStrToCardinal(value, CAP);
}

ErasePlan::ErasePlan(quint32 capacity)
    : length_(capacity > kDataAreaStart ? quint64{capacity} - kDataAreaStart : 0) {}

quint64 ErasePlan::Count() const {
    // Rounds up: a length of 4097 gives 2 commands, the second at kDataAreaStart + 4096.
    return (length_ + kFlashSectorSize - 1) / kFlashSectorSize;
}

quint32 ErasePlan::Address(quint64 i) const {
    // Below the capacity, so within 32 bits.
    return static_cast<quint32>(kDataAreaStart + i * kFlashSectorSize);
}

QString ErasePlan::Command(quint64 i) const {
    return QStringLiteral("sfer a=%1 p=5860").arg(Address(i));
}

int ErasePlan::Percent(quint64 i) const {
    if (length_ == 0)
        return 100;
    // Example: with length 10000, command 0 gives 4096*100/10000 = 40, and command 2 gives
    // 12288*100/10000 = 122, capped to 100.
    const quint64 done = (i + 1) * kFlashSectorSize;
    return static_cast<int>(std::min<quint64>(done * 100 / length_, 100));
}

EraseOutcome EraseDataArea(CommandChannel& channel, const EraseProgress& progress) {
    QStringList lines;
    quint32 id = 0;
    quint32 capacity = 0;
    if (channel.SendCmd(QStringLiteral("sfid"), 2000, lines) != RECV_OK || lines.isEmpty() ||
        !ParseFlashID(lines[0], id, capacity) || capacity == 0)
        return EraseOutcome::NoCapacity;
    const ErasePlan plan(capacity);
    if (plan.Count() == 0)
        return EraseOutcome::NoDataArea;

    if (progress.started)
        progress.started();
    // Only changes reach moved, so a first percentage of 0, which happens when the length exceeds
    // 409600, is not reported.
    int shown = 0;
    for (quint64 i = 0; i < plan.Count(); ++i) {
        if (channel.SendCmd(plan.Command(i), 3000, lines) != RECV_OK)
            return EraseOutcome::Failed;
        const int percent = plan.Percent(i);
        if (percent != shown) {
            shown = percent;
            if (progress.moved)
                progress.moved(percent);
        }
    }
    return EraseOutcome::Done;
}

}  // namespace kvx
