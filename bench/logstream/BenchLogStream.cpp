// The unit's log stream under load while the window runs, log page in front. Three phases with
// the same window and the same open ports, one after the other:
//   idle:  no log lines: the control, what the event loop does with nothing to do;
//   paced: 20,000 lines per second (far more than a real unit's few hundred);
//   flood: lines as fast as the pseudo-terminal takes them.
// For each it prints how far the view got (the number in the newest line the view held by the
// end of the phase, over the phase's time) and how late the event loop served a precise 2 ms
// timer: how long the window could not react.
//
// What the view holds is checked, not assumed. The view keeps only the newest 2000 lines by
// design, so after every change of the view the range of lines it holds is noted (a line counts
// as displayed when the view held it once the change was done), and at every sample (every
// 250 ms, and at the end) the whole view is read: it must hold the newest lines it was given,
// contiguous and in order, 2000 of them once that many came. Once the stream has ended and the
// view has caught up, each streaming phase prints how many lines were never displayed; "all lines
// shown" only when that is none and every sample held. Wrong samples and wrong notes of the range
// are counted apart; either fails the run.
//
// Usage: bench_logstream [seconds per phase]   (default 10). Qt's offscreen platform unless
// QT_QPA_PLATFORM says otherwise; on a display server: QT_QPA_PLATFORM=xcb xvfb-run -a ...
#include <QApplication>
#include <QElapsedTimer>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "app/MainForm.h"
#include "bench/BenchSupport.h"
#include "bench/LoopLateness.h"
#include "bench/WindowWorker.h"
#include "emulator/Emulator.h"

namespace {

using kvxbench::RunFor;

constexpr int kPacedRate = 20000;
constexpr int kGoalLinesPerSecond = 20000;
// The most lines the log view keeps.
constexpr long long kViewCap = 2000;
constexpr int kSampleMs = 250;

// The stream position of a line "<tag> <number> ...": the number, -1 when the line has none.
long long LineNumber(const QString& line, const QString& tag) {
    if (!line.startsWith(tag) || line.size() <= tag.size() || line[tag.size()] != u' ')
        return -1;
    const QStringView rest = QStringView(line).mid(tag.size() + 1);
    const qsizetype end = rest.indexOf(u' ');
    bool ok = false;
    const long long number = rest.first(end < 0 ? rest.size() : end).toLongLong(&ok);
    return ok ? number : -1;
}

// Faults of one kind found in the view: how many, and the first.
struct Faults {
    int count = 0;
    std::string first;

    void Add(const char* what) {
        if (count++ == 0)
            first = what;
    }
};

// Follows what the log view holds while the numbered lines of one phase (0, 1, ...) stream in.
class ViewWatch : public QObject {
public:
    ViewWatch(const QPlainTextEdit& view, QString tag) : view_(view), tag_(std::move(tag)) {
        // A change is noted once it is done, when control is back in the event loop: the lines
        // that an update adds and drops again at once were never displayed.
        connect(view_.document(), &QTextDocument::contentsChanged, this, [this] {
            if (!active_ || notePending_)
                return;
            notePending_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    notePending_ = false;
                    if (active_)
                        Note();
                },
                Qt::QueuedConnection);
        });
        sampler_.setInterval(kSampleMs);
        connect(&sampler_, &QTimer::timeout, this, [this] { Sample(); });
    }

    // The view must be empty.
    void Start() {
        active_ = true;
        sampler_.start();
    }
    // A last note and sample; then it stops following.
    void Stop() {
        Note();
        Sample();
        sampler_.stop();
        active_ = false;
    }

    // Notes the range of lines the view holds now.
    void Note() {
        const QTextDocument& document = *view_.document();
        if (document.isEmpty())
            return;
        ++notes_;
        const long long first = LineNumber(document.firstBlock().text(), tag_);
        const long long last = LineNumber(document.lastBlock().text(), tag_);
        if (first < 0 || last < 0) {
            noteFaults_.Add("a line without its number");
            return;
        }
        if (last < newest_) {
            noteFaults_.Add("the view went back to older lines");
            return;
        }
        displayed_ += last - std::max(first - 1, newest_);
        newest_ = last;
    }

    // Distinct lines the view has held, and the newest of them (-1 before the first).
    long long Displayed() const { return displayed_; }
    long long Newest() const { return newest_; }
    int Samples() const { return samples_; }
    // Samples that found the view wrong.
    const Faults& SampleFaults() const { return sampleFaults_; }
    // Notes of the range (of a view not empty), and those that found it wrong.
    int Notes() const { return notes_; }
    const Faults& NoteFaults() const { return noteFaults_; }

private:
    // Reads the whole view: the newest lines, contiguous, in order, as many as the cap allows.
    void Sample() {
        ++samples_;
        const QTextDocument& document = *view_.document();
        long long previous = -1;
        long long count = 0;
        if (!document.isEmpty()) {
            for (QTextBlock block = document.firstBlock(); block.isValid(); block = block.next()) {
                const long long number = LineNumber(block.text(), tag_);
                if (number < 0 || (count > 0 && number != previous + 1)) {
                    sampleFaults_.Add(number < 0 ? "a line without its number"
                                                 : "lines out of order");
                    return;
                }
                previous = number;
                ++count;
            }
        }
        if (previous < newest_)
            sampleFaults_.Add("the view lost its newest lines");
        else if (count != std::min(kViewCap, previous + 1))
            sampleFaults_.Add("the view holds too few or too many lines");
        else
            Note();
    }

    const QPlainTextEdit& view_;
    const QString tag_;
    QTimer sampler_;
    bool active_ = false;
    bool notePending_ = false;
    long long displayed_ = 0;
    long long newest_ = -1;
    int samples_ = 0;
    int notes_ = 0;
    Faults sampleFaults_;
    Faults noteFaults_;
};

// Lets the view catch up with everything the unit sent (at most ten seconds), takes the watch's
// last sample and empties the view for the next phase.
void Drain(TMainForm& form, kvxemu::Emulator& emu, ViewWatch& watch, long long offered) {
    emu.WaitUntilSent(std::chrono::seconds(5));
    QElapsedTimer waited;
    waited.start();
    do {
        RunFor(50);
        form.FlushLogLines();
        watch.Note();
    } while (watch.Newest() < offered - 1 && waited.elapsed() < 10000);
    watch.Stop();
    form.btnClearLogClick();
}

// Paced: the view must keep up with what the unit sends (at the end at most 100 ms of lines
// behind). Flood: it must get through at least the goal's lines per second.
void PrintRate(const char* phase, long long newestShown, double seconds, long long offered,
               bool paced) {
    const long long seen = newestShown + 1;
    const double rate = static_cast<double>(seen) / seconds;
    const long long behind = offered - seen;
    const bool met = paced ? behind <= kPacedRate / 10 : rate >= kGoalLinesPerSecond;
    std::printf(
        "%s for %.1f s: %lld lines offered (%.0f/s); the view reached line %lld: %.0f "
        "lines/s, %lld behind (goal: %s) %s\n",
        phase, seconds, offered, static_cast<double>(offered) / seconds, newestShown, rate, behind,
        paced ? "keep up, at most 100 ms of lines behind" : "at least 20000 lines/s",
        kvxbench::Verdict(met));
}

// What the view held over the phase; false when a sample or a note of its range found it wrong.
bool PrintHeld(const ViewWatch& watch, long long offered) {
    const Faults& sampled = watch.SampleFaults();
    const Faults& noted = watch.NoteFaults();
    if (sampled.count > 0)
        std::printf("  the view was wrong at %d of %d samples (first: %s)\n", sampled.count,
                    watch.Samples(), sampled.first.c_str());
    if (noted.count > 0)
        std::printf(
            "  the view was wrong at %d of %d notes of its range after a change (first: %s)\n",
            noted.count, watch.Notes(), noted.first.c_str());
    if (sampled.count > 0 || noted.count > 0)
        return false;
    std::printf("  at each of %d samples the view held the newest lines, contiguous and in order\n",
                watch.Samples());
    const long long never = offered - watch.Displayed();
    if (never == 0)
        std::printf("  after the stream ended: all %lld lines shown\n", offered);
    else
        std::printf(
            "  after the stream ended: %lld of %lld lines never displayed (the view keeps the "
            "newest %lld; these came and went between two updates of the view)\n",
            never, offered, kViewCap);
    return true;
}

}  // namespace

int main(int argc, char* argv[]) {
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    kvxbench::BenchEnvironment environment;

    QApplication app(argc, argv);
    kvxemu::Emulator emu;
    TMainForm form;
    form.FormCreate();
    form.show();
    form.PageControl1->setCurrentWidget(form.tsLog);
    if (!TMainForm::OpenSerialPort(*form.ComPort2, QString::fromStdString(emu.LogPortPath()))) {
        std::fprintf(stderr, "cannot open the emulated log port\n");
        return 1;
    }
    kvxbench::LoadSpan loadSpan;
    RunFor(500);  // the window settles first
    form.btnClearLogClick();
    kvxbench::LoopLateness lateness;

    // Idle: the control.
    lateness.Start();
    RunFor(seconds * 1000);
    lateness.Stop();
    std::printf("idle for %d s\n", seconds);
    lateness.Print("idle");

    // Paced: a thread hands the emulator a millisecond's worth of lines each millisecond.
    bool viewHeld = true;
    {
        ViewWatch watch(*form.mmoLog, QStringLiteral("PACED"));
        std::atomic<bool> pacing = true;
        std::atomic<long long> paced = 0;
        QElapsedTimer clock;
        watch.Start();
        lateness.Start();
        clock.start();
        std::thread pacer([&] {
            const auto start = std::chrono::steady_clock::now();
            while (pacing) {
                const double due =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - start)
                        .count() *
                    kPacedRate;
                while (static_cast<double>(paced) < due)
                    emu.WriteLog("PACED " + std::to_string(paced++) + " sensor ok");
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        RunFor(seconds * 1000);
        watch.Note();
        const long long shown = watch.Newest();
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        lateness.Stop();
        pacing = false;
        pacer.join();
        PrintRate("paced", shown, elapsed, paced, true);
        lateness.Print("paced");
        Drain(form, emu, watch, paced);
        viewHeld = PrintHeld(watch, paced) && viewHeld;
    }

    // Flood.
    {
        ViewWatch watch(*form.mmoLog, QStringLiteral("FLOOD"));
        QElapsedTimer clock;
        watch.Start();
        lateness.Start();
        clock.start();
        emu.StartFlood();
        RunFor(seconds * 1000);
        watch.Note();
        const long long shown = watch.Newest();
        const double elapsed = static_cast<double>(clock.nsecsElapsed()) / 1e9;
        lateness.Stop();
        emu.StopFlood();
        // The batch under way when the flood stopped is written whole.
        emu.WaitUntilSent(std::chrono::seconds(5));
        const auto offered = static_cast<long long>(emu.FloodLinesWritten());
        PrintRate("flood", shown, elapsed, offered, false);
        lateness.Print("flood");
        Drain(form, emu, watch, offered);
        viewHeld = PrintHeld(watch, offered) && viewHeld;
    }
    loadSpan.End();
    std::printf("%s\n", loadSpan.Text().c_str());

    const bool stillOpen = form.ComPort2->isOpen();
    form.ComPort2->close();
    if (!stillOpen) {
        std::fprintf(stderr, "the log port closed during the run: the figures are void\n");
        return 1;
    }
    if (!viewHeld) {
        std::fprintf(stderr, "the log view did not hold what it was given\n");
        return 1;
    }
    return 0;
}
