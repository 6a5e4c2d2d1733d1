#include "storage/FileErrorText.h"

#include <cerrno>
#include <cstring>

#include "text/LangText.h"

namespace kvx {

namespace {

QString CauseText(int error, FileAccess access) {
    switch (error) {
        case EACCES:
        case EPERM:
            return GetLangText("FileErrorNoAccess", "Нет прав доступа");
        case ENOSPC:
        case EDQUOT:
            return GetLangText("FileErrorDiskFull", "Диск заполнен");
        case EROFS:
            return GetLangText("FileErrorReadOnlyFileSystem",
                               "Файловая система доступна только для чтения");
        case EFBIG:
            // The user's file-size limit (ulimit -f), or the file system's own.
            return GetLangText("FileErrorSizeLimit", "Превышен допустимый размер файла");
        case ENOENT:
        case ENOTDIR:
            // A save creates its file, so only the folder can be missing; a load needs the file.
            return access == FileAccess::Write
                       ? GetLangText("FileErrorNoFolder", "Папка не существует")
                       : GetLangText("FileErrorNoFile", "Файл не существует");
        default:
            break;
    }
    return access == FileAccess::Write
               ? GetLangText("FileErrorWriteFailed", "Не удалось записать файл")
               : GetLangText("FileErrorReadFailed", "Не удалось прочитать файл");
}

}  // namespace

QString FileErrorText(int error, FileAccess access) {
    // A failure the system gave no cause for (errno left 0) has no system text to show: its own
    // would read "Success".
    if (error == 0)
        return CauseText(error, access);
    return FileErrorText(error, access, QString::fromLocal8Bit(std::strerror(error)));
}

QString FileErrorText(int error, FileAccess access, const QString& detail) {
    return QStringLiteral("%1 (%2)").arg(CauseText(error, access), detail);
}

QString FileErrorReason(int error) {
    return FileErrorText(error, FileAccess::Write);
}

}  // namespace kvx
