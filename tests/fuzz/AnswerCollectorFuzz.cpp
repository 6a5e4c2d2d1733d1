// The receive side of the command transport fed arbitrary bytes in arbitrary batches, with
// exchanges starting in between, as a unit or a noisy line may deliver them.
//
// Input: a control byte, then the data. The control byte's bits pick the batch sizes (from the
// data itself: each batch's first byte, masked) and whether the terminal echo is suspended.
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <cstdint>

#include "FuzzCheck.h"
#include "link/AnswerCollector.h"

namespace {

bool IsTrimmed(const QString& s) {
    return s.isEmpty() || (s.front().unicode() > 32 && s.back().unicode() > 32);
}

void CheckTerminalLine(const QString& line) {
    KVX_FUZZ_CHECK(line.size() <= kvx::TAnswerCollector::kTermLineCapacity - 1);
    for (const QChar c : line) {
        const char16_t u = c.unicode();
        KVX_FUZZ_CHECK(u == u'\t' || (u >= 32 && u <= 255));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const std::uint8_t control = data[0];
    const bool suspend = (control & 0x80) != 0;
    const std::size_t sizeMask = (control & 0x7F) | 1;
    ++data;
    --size;

    kvx::TAnswerCollector collector;
    std::size_t offset = 0;
    while (offset < size) {
        // Every batch starts a new exchange or not, depending on its first byte.
        if ((data[offset] & 0x40) != 0)
            collector.BeginExchange(u"state");
        const std::size_t batch = std::min(size - offset, (data[offset] & sizeMask) + 1);
        const kvx::TRecvState before = collector.FRecvState;
        const bool answered =
            collector.Receive(QByteArrayView(reinterpret_cast<const char*>(data + offset),
                                             static_cast<qsizetype>(batch)),
                              suspend, [&](const QString& line) {
                                  KVX_FUZZ_CHECK(!suspend);
                                  CheckTerminalLine(line);
                              });
        offset += batch;

        KVX_FUZZ_CHECK(collector.FTermRxIdx <= kvx::TAnswerCollector::kTermLineCapacity);
        for (const QChar c : collector.FReceived1) {
            const char16_t u = c.unicode();
            KVX_FUZZ_CHECK(u == u'\n' || u == u'\t' || (u >= 32 && u <= 255));
        }
        if (answered) {
            // Only an awaited exchange takes an answer, and it ends it.
            KVX_FUZZ_CHECK(before == kvx::RECV_WAITING);
            KVX_FUZZ_CHECK(collector.FRecvState == kvx::RECV_OK ||
                           collector.FRecvState == kvx::RECV_FAIL);
            while (collector.FRespQueue.Count() > 0) {
                const QString line = collector.FRespQueue.Dequeue();
                KVX_FUZZ_CHECK(IsTrimmed(line));
                KVX_FUZZ_CHECK(!line.contains(u'\n'));
            }
        } else {
            KVX_FUZZ_CHECK(collector.FRecvState == before);
        }
    }
    return 0;
}
