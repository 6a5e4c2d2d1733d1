// Cost of command exchanges through the tool's transport.
//
// 1. Exchanges: "nop" through SendCmd on a worker with the window's receive handler on the UI
//    thread, against the emulated unit, beside a raw baseline that writes the same line and
//    reads the same answer over the same pseudo-terminal with plain system calls. Blocks of
//    both are interleaved, so that the machine's drift falls on both alike; printed are the
//    median, the 99th percentile and the process CPU per exchange (emulator included, the same
//    for both), and the ratios.
// 2. Answer sizes: the receive handler's cost for answers of 1, 4, 16 and 60 KB arriving in
//    64-byte USB packets, per byte; the cost must not grow with the answer's size.
//
// Usage: bench_transport [exchanges]   (default 10000 of each kind)
#include <QApplication>
#include <QMetaObject>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/RawPort.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"
#include "link/AnswerCollector.h"

namespace {

using kvxbench::Clock;
using kvxbench::MicrosSince;

struct Series {
    std::vector<double> micros;
    double cpuMicros = 0;
    int failures = 0;

    void Print(const char* name) const {
        std::printf("%-28s median %6.1f us   p99 %6.1f us   CPU %6.1f us per exchange\n", name,
                    kvxbench::Median(micros), kvxbench::Percentile(micros, 99),
                    cpuMicros / static_cast<double>(micros.size()));
    }
};

constexpr int kBlock = 500;

// Runs on a worker while the UI thread runs the window's event loop.
void RunExchanges(TMainForm& form, const std::string& port, int count, Series& tool, Series& raw) {
    for (int done = 0; done < count; done += kBlock) {
        const int block = std::min(kBlock, count - done);
        QMetaObject::invokeMethod(
            &form, [&] { form.OpenComPort1(QString::fromStdString(port)); },
            Qt::BlockingQueuedConnection);
        double cpu = kvxbench::ProcessCpuMicros();
        for (int i = 0; i < block; ++i) {
            const auto start = Clock::now();
            QStringList lines;
            if (form.SendCmd(QStringLiteral("nop"), 2000, lines) != kvx::RECV_OK)
                ++tool.failures;
            tool.micros.push_back(MicrosSince(start));
        }
        tool.cpuMicros += kvxbench::ProcessCpuMicros() - cpu;
        QMetaObject::invokeMethod(
            &form, [&] { form.CloseComPort1(); }, Qt::BlockingQueuedConnection);

        kvxbench::RawPort rawPort(port);
        cpu = kvxbench::ProcessCpuMicros();
        for (int i = 0; i < block; ++i) {
            const auto start = Clock::now();
            if (!rawPort.Exchange("nop"))
                ++raw.failures;
            raw.micros.push_back(MicrosSince(start));
        }
        raw.cpuMicros += kvxbench::ProcessCpuMicros() - cpu;
    }
}

// An OK answer of about `bytes` bytes: the echo, data lines of 64 characters, the terminator.
QByteArray AnswerOf(int bytes) {
    QByteArray answer = "big\n";
    for (int n = 0; answer.size() < bytes - 8; ++n)
        answer +=
            QByteArray("^DATA: ") + QByteArray::number(100000 + n) + QByteArray(50, 'A') + '\n';
    return answer + "*\n* OK\n";
}

void AnswerSizes() {
    constexpr qsizetype kPacket = 64;
    std::printf("\nreceive handler, answers in %lld-byte packets:\n",
                static_cast<long long>(kPacket));
    double perByteAt1K = 0;
    for (const int kib : {1, 4, 16, 60}) {
        const QByteArray answer = AnswerOf(kib * 1024);
        const int repetitions = std::max(20, 2000 / kib);
        std::vector<double> nanosPerByte;
        for (int r = 0; r < repetitions; ++r) {
            kvx::TAnswerCollector collector;
            collector.BeginExchange(u"big");
            const auto start = Clock::now();
            bool answered = false;
            for (qsizetype at = 0; at < answer.size(); at += kPacket)
                answered |= collector.Receive(
                    QByteArrayView(answer).sliced(at).first(std::min(kPacket, answer.size() - at)),
                    true, {});
            const double micros = MicrosSince(start);
            if (!answered) {
                std::printf("  %2d KB: the answer was not taken\n", kib);
                return;
            }
            nanosPerByte.push_back(micros * 1000 / static_cast<double>(answer.size()));
        }
        const double median = kvxbench::Median(nanosPerByte);
        if (kib == 1)
            perByteAt1K = median;
        std::printf(
            "  %2d KB: median %6.2f ns per byte, %7.1f us per answer, %.2fx the 1 KB cost\n", kib,
            median, median * static_cast<double>(answer.size()) / 1000, median / perByteAt1K);
    }
    std::printf("goal: the cost per byte at 60 KB at most 1.5x that at 1 KB\n");
}

}  // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(kBlock, std::atoi(argv[1])) : 10000;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;
    Series tool;
    Series raw;
    kvxbench::RunBesideWindow(
        [&](TMainForm& form) { RunExchanges(form, emu.CommandPortPath(), count, tool, raw); });
    if (tool.failures > 0 || raw.failures > 0) {
        std::fprintf(stderr, "exchanges failed: tool %d, raw %d of %d each\n", tool.failures,
                     raw.failures, count);
        return 1;
    }

    std::printf(
        "exchanges: %d \"nop\" of each kind against the emulated unit, in interleaved "
        "blocks of %d\n",
        count, kBlock);
    tool.Print("tool (SendCmd + receive):");
    raw.Print("raw (write + read on pty):");
    const double ratio = kvxbench::Median(tool.micros) / kvxbench::Median(raw.micros);
    std::printf("ratio: median %.2f (goal: at most 2), p99 %.2f, CPU %.2f\n", ratio,
                kvxbench::Percentile(tool.micros, 99) / kvxbench::Percentile(raw.micros, 99),
                tool.cpuMicros / raw.cpuMicros);
    std::printf(
        "a whole configuration read (138 exchanges) costs %.1f ms of tool time beyond "
        "the raw exchanges\n",
        138 * (kvxbench::Median(tool.micros) - kvxbench::Median(raw.micros)) / 1000.0);
    AnswerSizes();
    return 0;
}
