#include "storage/RecoveryRun.h"

#include <QFileInfo>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "storage/FileLog.h"
#include "storage/Folders.h"
#include "text/LangText.h"

namespace kvx {

namespace {

// What a recovery's thread and its caller share: owned by both, so that either may end first.
struct Shared {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<CutOffSave> saves;
    bool done = false;
    Abandon abandoned{false};
};

// The files whose check before a save runs now, held by every check as long as it runs.
struct Checks {
    std::mutex lock;
    std::multiset<QString> running;
};

std::shared_ptr<Checks> RunningChecks() {
    static const std::shared_ptr<Checks> checks = std::make_shared<Checks>();
    return checks;
}

QString Unchecked(const QString& journal) {
    return GetLangText(QStringLiteral("SaveJournalUnchecked"),
                       QStringLiteral("не удалось вовремя проверить прерванную ранее запись "
                                      "этого файла: её журнал %1 сохранён, файл не перезаписан"))
        .arg(journal);
}

}  // namespace

RecoveryRun RunRecoveryWithin(const RecoveryWork& work, std::chrono::milliseconds bound) {
    const auto shared = std::make_shared<Shared>();
    const auto recover = [shared, work] {
        work(
            [&shared](const CutOffSave& save) {
                const std::lock_guard lock(shared->lock);
                if (!shared->abandoned)
                    shared->saves.push_back(save);
            },
            shared->abandoned);
        const std::lock_guard lock(shared->lock);
        shared->done = true;
        shared->ended.notify_all();
    };
    try {
        std::thread(recover).detach();
    } catch (const std::system_error&) {
        recover();  // no thread to be had: the caller waits, as it did before there were threads
    }
    std::unique_lock lock(shared->lock);
    RecoveryRun run;
    run.finished = shared->ended.wait_for(lock, bound, [&] { return shared->done; });
    if (!run.finished) {
        shared->abandoned = true;
        qCWarning(lcFiles).noquote()
            << QStringLiteral(
                   "The check of saves that were cut off did not end within %1 ms: "
                   "what it did not reach waits for the next start or save")
                   .arg(bound.count());
    }
    run.saves = shared->saves;
    return run;
}

QString RecoverBeforeSave(const QString& target, std::chrono::milliseconds bound) {
    const QString absolute = QFileInfo(target).absoluteFilePath();
    const std::shared_ptr<Checks> checks = RunningChecks();
    QString journal;
    {
        const std::lock_guard lock(checks->lock);
        journal = FindJournal(target);
        // An earlier check of this file, abandoned, still runs: it holds the journal, and may
        // yet write the file.
        if (checks->running.contains(absolute))
            return Unchecked(journal.isEmpty() ? StateFolderPath() : journal);
        if (journal.isEmpty())
            return {};
        checks->running.insert(absolute);
    }
    const RecoveryRun run = RunRecoveryWithin(
        [checks, absolute](const CutOffSaveSink&, const Abandon& abandoned) {
            RecoverCutOffSave(absolute, &abandoned);
            const std::lock_guard lock(checks->lock);
            checks->running.erase(checks->running.find(absolute));
        },
        bound);
    return run.finished ? QString() : Unchecked(journal);
}

}  // namespace kvx
