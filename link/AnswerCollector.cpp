#include "link/AnswerCollector.h"

#include <stdexcept>

#include "link/AnswerFields.h"

namespace kvx {

namespace {

const QString kOkTerminator = QStringLiteral("\n*\n* OK\n");
const QString kFailTerminator = QStringLiteral("\n*\n* FAIL\n");

// A FAIL answer's reason lines are those of three characters or more; shorter ones are noise.
constexpr qsizetype kMinReasonLength = 3;

}  // namespace

QString TRespQueue::Dequeue() {
    if (lines_.empty())
        throw std::out_of_range("the answer queue is empty");
    QString line = std::move(lines_.front());
    lines_.pop_front();
    return line;
}

const QString& TRespQueue::Peek() const {
    if (lines_.empty())
        throw std::out_of_range("the answer queue is empty");
    return lines_.front();
}


bool TAnswerCollector::Receive(QByteArrayView bytes, bool termLogSuspend,
                               const TermLineSink& termLine) {
    if (bytes.isEmpty())
        return false;
    // A text that grew this long without a terminator is not an answer any more.
    if (FReceived1.size() > kMaxReceived)
        FReceived1.clear();

    FReceived1.reserve(FReceived1.size() + bytes.size());
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b == 8) {
            if (!FReceived1.isEmpty())
                FReceived1.chop(1);
            if (FTermRxIdx > 0)
                --FTermRxIdx;
        } else if (b == 10 || b == 13) {
            EndTermLine(termLogSuspend, termLine);
            FReceived1.append(QLatin1Char('\n'));
        } else if (b == 9 || b >= 32) {
            // Bytes 128 to 255 are the characters U+0080 to U+00FF.
            FReceived1.append(QChar(b));
            if (FTermRxIdx < kTermLineCapacity)
                FTermRxBuf[FTermRxIdx++] = b;
        }
    }

    // OK is looked for first, across the whole text; only then FAIL.
    bool ok = true;
    qsizetype p = FReceived1.indexOf(kOkTerminator);
    qsizetype terminatorLength = kOkTerminator.size();
    if (p < 0) {
        ok = false;
        p = FReceived1.indexOf(kFailTerminator);
        terminatorLength = kFailTerminator.size();
    }
    if (p < 0)
        return false;

    bool answered = false;
    if (FRecvState == RECV_WAITING) {
        QueueAnswer(QStringView(FReceived1).first(p + 1), ok);
        FRecvState = ok ? RECV_OK : RECV_FAIL;
        answered = true;
    }
    // The answer, or an answer nobody awaited, is cut away; what follows waits for more bytes.
    FReceived1.remove(0, p + terminatorLength);
    return answered;
}

void TAnswerCollector::QueueAnswer(QStringView text, bool ok) {
    // Only lines that follow an LF count: the text before the first one is the echo.
    qsizetype lineStart = text.indexOf(u'\n');
    while (lineStart >= 0) {
        const qsizetype begin = lineStart + 1;
        const qsizetype next = text.indexOf(u'\n', begin);
        const QStringView line = text.sliced(begin, (next < 0 ? text.size() : next) - begin);
        if (ok) {
            if (line.startsWith(u'^'))
                FRespQueue.Enqueue(Trim(line.sliced(1)).toString());
        } else if (line.size() >= kMinReasonLength) {
            FRespQueue.Enqueue(Trim(line).toString());
        }
        lineStart = next;
    }
}

void TAnswerCollector::EndTermLine(bool termLogSuspend, const TermLineSink& termLine) {
    if (!termLogSuspend && termLine) {
        if (FTermRxIdx >= kTermLineCapacity) {
            // A line that filled the buffer shows as its first 4092 characters and "...".
            QString line = QString::fromUtf16(FTermRxBuf.data(), kTermLineCapacity - 4);
            line.append(QStringLiteral("..."));
            termLine(line);
        } else {
            termLine(QString::fromUtf16(FTermRxBuf.data(), FTermRxIdx));
        }
    }
    FTermRxIdx = 0;
}

void TAnswerCollector::BeginExchange() {
    FRespQueue.Clear();
    FReceived1.clear();
    FRecvState = RECV_WAITING;
}

void TAnswerCollector::Reset() {
    FRecvState = RECV_NOP;
    FReceived1.clear();
    FTermRxIdx = 0;
    FRespQueue.Clear();
}

}  // namespace kvx
