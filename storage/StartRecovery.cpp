/*
 * Turns the recovery of saves cut off before the start into what the window tells. RecoverAtStart
 * runs CleanUpCutOffSaves on the given folders within the time bound through RunRecoveryWithin.
 * StartRecoveryText orders the reported saves by outcome, gives each one a message in the
 * interface language, and adds a note when the run did not finish. StartRecoveryWarns decides
 * whether that text is a warning or only information.
 */
#include "storage/StartRecovery.h"

#include <algorithm>
#include <cerrno>

#include "storage/AtomicFile.h"
#include "storage/FileErrorText.h"
#include "text/LangText.h"

namespace kvx {

namespace {

QString Told(const CutOffSave& save) {
    switch (save.outcome) {
        case CutOffSave::Outcome::PutBack:
            return GetLangText(QStringLiteral("CutOffSavePutBack"),
                               QStringLiteral("Запись файла %1 была прервана: восстановлено его "
                                              "содержимое до этой записи."))
                .arg(save.file);
        case CutOffSave::Outcome::Waiting:
            // ENOENT means the file is absent, so its journal waits for it. EWOULDBLOCK means
            // another program holds the journal. Any other error is described by FileErrorText
            // using save.access.
            if (save.error == ENOENT)
                return GetLangText(QStringLiteral("CutOffSaveWaitsForFile"),
                                   QStringLiteral("Файл %1, запись которого была прервана, "
                                                  "недоступен: его прежнее содержимое хранится в "
                                                  "%2 и будет восстановлено, когда файл "
                                                  "появится."))
                    .arg(save.file, save.journal);
            if (save.error == EWOULDBLOCK)
                return GetLangText(QStringLiteral("CutOffSaveHeld"),
                                   QStringLiteral("Файл %1 сохраняет другая программа, и журнал "
                                                  "этой записи %2 занят ею: он будет проверен при "
                                                  "следующем запуске."))
                    .arg(save.file, save.journal);
            return GetLangText(QStringLiteral("CutOffSaveNotPutBack"),
                               QStringLiteral("Не удалось восстановить прежнее содержимое файла "
                                              "%1, запись которого была прервана: %3. Оно "
                                              "хранится в %2; попытка будет повторена при "
                                              "следующем запуске."))
                .arg(save.file, save.journal, FileErrorText(save.error, save.access));
        case CutOffSave::Outcome::KeptAside:
            return GetLangText(QStringLiteral("CutOffSaveKeptAside"),
                               QStringLiteral("Файл %1 изменён после прерванной записи и оставлен "
                                              "как есть; его прежнее содержимое сохранено в %2."))
                .arg(save.file, save.journal);
    }
    // Reached only for an outcome value outside the named cases, and it gives no line.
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

QString StartRecoveryText(const StartRecovery& recovery) {
    // What was put back first, then what waits, then what was left as it was.
    std::vector<CutOffSave> saves = recovery.saves;
    // A stable sort keeps the reported order within one outcome. For example, Waiting A, Waiting
    // B, PutBack C becomes C, A, B.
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
    // A blank line separates the messages; an empty list joins to an empty string, which means
    // nothing to say.
    return lines.join(QStringLiteral("\r\n\r\n"));
}

bool StartRecoveryWarns(const StartRecovery& recovery) {
    // An unfinished run warns even when it reported no saves.
    if (!recovery.finished)
        return true;
    for (const CutOffSave& save : recovery.saves) {
        // Any outcome other than PutBack warns; a finished run with no saves does not.
        if (save.outcome != CutOffSave::Outcome::PutBack)
            return true;
    }
    return false;
}

}  // namespace kvx
