#include "link/AnswerCollector.h"

#include <algorithm>
#include <stdexcept>

#include "link/AnswerFields.h"

namespace kvx {

namespace {

// A FAIL answer's reason lines are those of three characters or more; shorter ones are noise.
constexpr qsizetype kMinReasonLength = 3;

// A byte kept as the character of the same code: TAB and every byte from 32 up.
constexpr bool Plain(unsigned char b) {
    return b >= 32 || b == 9;
}

// How many bytes from `p` on are plain. Looked at in blocks without a branch per byte, so that
// the compiler can do a block at once.
qsizetype PlainRun(const unsigned char* p, qsizetype n) {
    constexpr qsizetype kBlock = 16;
    qsizetype i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        bool all = true;
        for (qsizetype k = 0; k < kBlock; ++k)
            all &= Plain(p[i + k]);
        if (!all)
            break;
    }
    while (i < n && Plain(p[i]))
        ++i;
    return i;
}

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
    if (FReceived1.size() > kMaxReceived) {
        FReceived1.clear();
        scanFrom_ = 0;
    }

    // The text grows by at most one character a byte: written in place, then cut to what was
    // kept. (Appending character by character cost more than the rest of the exchange.) Runs of
    // plain characters, nearly all that comes, are copied as runs; only control bytes are
    // looked at one by one.
    qsizetype kept = FReceived1.size();
    FReceived1.resize(kept + bytes.size());
    char16_t* const text = reinterpret_cast<char16_t*>(FReceived1.data());
    const auto* const in = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    for (qsizetype i = 0; i < size;) {
        const qsizetype run = PlainRun(in + i, size - i);
        // Bytes 128 to 255 are the characters U+0080 to U+00FF.
        std::copy(in + i, in + i + run, text + kept);
        kept += run;
        const qsizetype room =
            std::min<qsizetype>(run, kTermLineCapacity - static_cast<qsizetype>(FTermRxIdx));
        std::copy(in + i, in + i + room, FTermRxBuf.begin() + FTermRxIdx);
        FTermRxIdx += static_cast<quint32>(room);
        i += run;
        if (i == size)
            break;
        const unsigned char b = in[i++];
        if (b == 8) {
            if (kept > 0)
                --kept;
            if (FTermRxIdx > 0)
                --FTermRxIdx;
        } else if (b == 10 || b == 13) {
            EndTermLine(termLogSuspend, termLine);
            text[kept++] = u'\n';
        }
        // Any other control byte is dropped.
    }
    FReceived1.resize(kept);

    for (;;) {
        const Terminator t = FindTerminator();
        if (t.pos < 0)
            return false;
        const QStringView answer = QStringView(FReceived1).first(t.pos);
        if (FRecvState != RECV_WAITING) {
            // Nobody awaits it: a late answer, or one the unit sent by itself.
            TakeLateAnswer(answer);
            CutThrough(t);
            continue;
        }
        qsizetype answerStart = 0;
        if (!lateAnswers_.empty()) {
            // The answer begins at the echo of the command; before it may lie the rest of a
            // late answer whose beginning came before this command was sent.
            answerStart = FindEcho(answer);
            if (answerStart < 0) {
                if (TakeLateAnswer(answer)) {
                    CutThrough(t);
                    continue;
                }
                answerStart = 0;
            }
        }
        QueueAnswer(QStringView(FReceived1).sliced(answerStart, t.pos + 1 - answerStart), t.ok);
        FRecvState = t.ok ? RECV_OK : RECV_FAIL;
        // The late answers stay awaited: this may be the late answer of an earlier command with
        // the same text, and then this command's own answer still comes, after the exchange,
        // and is dropped then.
        // What follows the answer waits for more bytes or for the next command.
        CutThrough(t);
        return true;
    }
}

TAnswerCollector::Terminator TAnswerCollector::FindTerminator() {
    // Both terminators are LF "*" LF "* " and then "OK" LF or "FAIL" LF; a text with no
    // complete terminator can hold the start of one only in its last (longest terminator - 1)
    // characters. A "*" is rare in an answer, so the search goes from one to the next.
    static constexpr QStringView kStart = u"\n*\n* ";
    static constexpr QStringView kOkEnd = u"OK\n";
    static constexpr QStringView kFailEnd = u"FAIL\n";
    static constexpr qsizetype kLongest = 10;  // "\n*\n* FAIL\n"

    const QStringView text(FReceived1);
    Terminator ok;
    Terminator fail;
    // The first "*" of a terminator is its second character.
    qsizetype from = std::min(scanFrom_ + 1, text.size());
    for (;;) {
        const qsizetype star = text.indexOf(u'*', from);
        if (star < 0)
            break;
        from = star + 1;
        const qsizetype at = star - 1;
        if (at < 0 || !text.sliced(at).startsWith(kStart))
            continue;
        const QStringView rest = text.sliced(at + kStart.size());
        if (rest.startsWith(kOkEnd)) {
            ok = {at, kStart.size() + kOkEnd.size(), true};
            break;
        }
        if (fail.pos < 0 && rest.startsWith(kFailEnd))
            fail = {at, kStart.size() + kFailEnd.size(), false};
    }
    scanFrom_ = std::max<qsizetype>(0, text.size() - (kLongest - 1));
    // An OK terminator anywhere in the text wins over a FAIL one. While late answers may
    // still come, answers are taken in the order they arrived, so that a late FAIL answer
    // cannot hide the OK answer behind it.
    if (fail.pos >= 0 && (ok.pos < 0 || (!lateAnswers_.empty() && fail.pos < ok.pos)))
        return fail;
    return ok;
}

qsizetype TAnswerCollector::FindEcho(QStringView text) const {
    qsizetype found = -1;
    qsizetype lineStart = 0;
    while (lineStart <= text.size()) {
        qsizetype lineEnd = text.indexOf(u'\n', lineStart);
        if (lineEnd < 0)
            lineEnd = text.size();
        if (Trim(text.sliced(lineStart, lineEnd - lineStart)) == expectedEcho_)
            found = lineStart;
        lineStart = lineEnd + 1;
    }
    return found;
}

bool TAnswerCollector::TakeLateAnswer(QStringView text) {
    // Its echo names the command it answers.
    const QStringView echo = Trim(text.first(std::max<qsizetype>(0, text.indexOf(u'\n'))));
    const auto named = std::find_if(lateAnswers_.begin(), lateAnswers_.end(),
                                    [&](const LateAnswer& late) { return late.echo == echo; });
    if (!echo.isEmpty() && named != lateAnswers_.end()) {
        lateAnswers_.erase(named);
        return true;
    }
    // Without one it may still be the rest of a late answer, while such an answer is likely.
    const auto now = std::chrono::steady_clock::now();
    const auto likely =
        std::find_if(lateAnswers_.begin(), lateAnswers_.end(),
                     [&](const LateAnswer& late) { return now < late.echoLessUntil; });
    if (likely == lateAnswers_.end())
        return false;
    lateAnswers_.erase(likely);
    return true;
}

void TAnswerCollector::CutThrough(const Terminator& t) {
    FReceived1.remove(0, t.pos + t.length);
    scanFrom_ = 0;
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

void TAnswerCollector::BeginExchange(QStringView command) {
    FRespQueue.Clear();
    FReceived1.clear();
    scanFrom_ = 0;
    FRecvState = RECV_WAITING;
    // Every CR or LF of a command ends a line on the wire; the unit skips empty lines and
    // answers the first other one.
    expectedEcho_.clear();
    while (!command.isEmpty()) {
        const qsizetype lf = command.indexOf(u'\n');
        const qsizetype cr = command.first(lf < 0 ? command.size() : lf).indexOf(u'\r');
        const qsizetype end = cr >= 0 ? cr : lf >= 0 ? lf : command.size();
        const QStringView line = Trim(command.first(end));
        if (!line.isEmpty()) {
            expectedEcho_ = line.toString();
            return;
        }
        command = command.sliced(std::min(end + 1, command.size()));
    }
}

void TAnswerCollector::TimedOut(std::chrono::milliseconds lateFor) {
    FRecvState = RECV_TIMEOUT;
    lateAnswers_.push_back({expectedEcho_, std::chrono::steady_clock::now() + lateFor});
    if (lateAnswers_.size() > kMaxLateAnswers)
        lateAnswers_.pop_front();
}

QStringList TAnswerCollector::TakeAnswer() {
    QStringList lines;
    lines.reserve(FRespQueue.Count());
    while (FRespQueue.Count() > 0)
        lines << FRespQueue.Dequeue();
    return lines;
}

void TAnswerCollector::Reset() {
    FRecvState = RECV_NOP;
    FReceived1.clear();
    scanFrom_ = 0;
    lateAnswers_.clear();
    FTermRxIdx = 0;
    FRespQueue.Clear();
}

}  // namespace kvx
