#include "storage/StartRecovery.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "storage/AtomicFile.h"
#include "storage/FileErrorText.h"
#include "storage/FileLog.h"
#include "text/LangText.h"

namespace kvx {

namespace {

// What the recovery's thread and the start share: owned by both, so that either may end first.
struct Shared {
    std::mutex lock;
    std::condition_variable ended;
    std::vector<CutOffSave> saves;
    bool done = false;
    Abandon abandoned{false};
};

QString Told(const CutOffSave& save) {
    switch (save.outcome) {
        case CutOffSave::Outcome::PutBack:
            return GetLangText(QStringLiteral("CutOffSavePutBack"),
                               QStringLiteral("Запись файла %1 была прервана: восстановлено его "
                                              "содержимое до этой записи."))
                .arg(save.file);
        case CutOffSave::Outcome::Waiting:
            if (save.error == ENOENT)
                return GetLangText(QStringLiteral("CutOffSaveWaitsForFile"),
                                   QStringLiteral("Файл %1, запись которого была прервана, "
                                                  "недоступен: его прежнее содержимое хранится в "
                                                  "%2 и будет восстановлено, когда файл "
                                                  "появится."))
                    .arg(save.file, save.journal);
            return GetLangText(QStringLiteral("CutOffSaveNotPutBack"),
                               QStringLiteral("Не удалось восстановить прежнее содержимое файла "
                                              "%1, запись которого была прервана: %3. Оно "
                                              "хранится в %2; попытка будет повторена при "
                                              "следующем запуске."))
                .arg(save.file, save.journal, FileErrorText(save.error, FileAccess::Read));
        case CutOffSave::Outcome::KeptAside:
            return GetLangText(QStringLiteral("CutOffSaveKeptAside"),
                               QStringLiteral("Файл %1 изменён после прерванной записи и оставлен "
                                              "как есть; его прежнее содержимое сохранено в %2."))
                .arg(save.file, save.journal);
    }
    return {};
}

}  // namespace

StartRecovery RecoverAtStart(const QStringList& folders, std::chrono::milliseconds bound) {
    return RunRecoveryWithin(
        [folders](const CutOffSaveSink& tell, const Abandon& abandoned) {
            CleanUpCutOffSaves(folders, tell, &abandoned);
        },
        bound);
}

StartRecovery RunRecoveryWithin(const RecoveryWork& work, std::chrono::milliseconds bound) {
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
        recover();  // no thread to be had: the start waits, as it did before there were threads
    }
    std::unique_lock lock(shared->lock);
    StartRecovery recovery;
    recovery.finished = shared->ended.wait_for(lock, bound, [&] { return shared->done; });
    if (!recovery.finished) {
        shared->abandoned = true;
        qCWarning(lcFiles).noquote()
            << QStringLiteral(
                   "The check of saves that were cut off did not end within %1 ms: "
                   "what it did not reach waits for the next start")
                   .arg(bound.count());
    }
    recovery.saves = shared->saves;
    return recovery;
}

QString StartRecoveryText(const StartRecovery& recovery) {
    // What was put back first, then what waits, then what was left as it was.
    std::vector<CutOffSave> saves = recovery.saves;
    std::stable_sort(saves.begin(), saves.end(), [](const CutOffSave& a, const CutOffSave& b) {
        return a.outcome < b.outcome;
    });
    QStringList lines;
    for (const CutOffSave& save : saves)
        lines << Told(save);
    if (!recovery.finished)
        lines << GetLangText(QStringLiteral("CutOffSaveCheckUnfinished"),
                             QStringLiteral("Проверка файлов, запись которых была прервана, не "
                                            "завершилась вовремя: она будет продолжена при "
                                            "следующем запуске."));
    return lines.join(QStringLiteral("\r\n\r\n"));
}

bool StartRecoveryWarns(const StartRecovery& recovery) {
    if (!recovery.finished)
        return true;
    for (const CutOffSave& save : recovery.saves) {
        if (save.outcome != CutOffSave::Outcome::PutBack)
            return true;
    }
    return false;
}

}  // namespace kvx
