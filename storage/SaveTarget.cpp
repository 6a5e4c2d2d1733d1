/*
 * Decides where a save writes and whether it may. ResolveSaveTarget walks the path one name at a
 * time, follows each symbolic link itself, and checks each link's owner against the folder that
 * holds it with MayUseEntry. OtherUsersFileRefusal applies the same rule to the entry found at a
 * resolved target, so the link check comes first and the file check after it. Refusals carry text
 * from GetLangText.
 */
#include "storage/SaveTarget.h"

#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <climits>

#include "storage/FdIo.h"
#include "text/LangText.h"

namespace kvx {

namespace {

// As many links as the kernel follows in one path before it gives up.
constexpr int kMaxLinks = 40;

// Takes the parent of a path this file has already resolved. "/a/b" gives "/a", while "/a" and ""
// give the empty string that stands for the root, so ".." at the root stays there.
QString ParentOf(const QString& resolved) {
    const qsizetype slash = resolved.lastIndexOf(u'/');
    return slash <= 0 ? QString() : resolved.left(slash);
}

QStringList Components(const QString& path) {
    return path.split(u'/', Qt::SkipEmptyParts);
}

QString LinkRefusal() {
    return GetLangText(QStringLiteral("SaveLinkOfOtherUser"),
                       QStringLiteral("это символическая ссылка другого пользователя в общей "
                                      "папке; файл по ней не сохраняется"));
}

QString FileRefusal() {
    return GetLangText(QStringLiteral("SaveFileOfOtherUser"),
                       QStringLiteral("это файл другого пользователя в общей папке; он не "
                                      "перезаписывается"));
}

}  // namespace

bool MayUseEntry(uid_t owner, const struct stat& folder, uid_t saver) {
    // A folder is shared only when it has both the sticky bit and write for others, as with mode
    // 1777. A folder lacking either bit allows any entry.
    const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
    return !shared || owner == folder.st_uid || owner == saver;
}

QString ResolveSaveTarget(const QString& path, QString& refusal) {
    refusal.clear();
    // Walked one name at a time, as the kernel does, so that every link on the way meets the
    // rule, a folder's as well as the file's.
    QStringList left = Components(QFileInfo(path).absoluteFilePath());
    QString resolved;  // empty for the root folder
    int links = 0;
    while (!left.isEmpty()) {
        const QString name = left.takeFirst();
        if (name == u'.')
            continue;
        if (name == QStringLiteral("..")) {
            resolved = ParentOf(resolved);
            continue;
        }
        const QString next = resolved + u'/' + name;
        struct stat entry {};
        // lstat rather than stat, so a link is seen as itself and not as its target.
        if (::lstat(EncodedName(next).constData(), &entry) != 0)
            return path;  // nothing there yet, or unreachable: the save finds out
        if (!S_ISLNK(entry.st_mode)) {
            resolved = next;
            continue;
        }
        struct stat folder {};
        const QString folderPath = resolved.isEmpty() ? QStringLiteral("/") : resolved;
        // stat follows links, so this yields the owner and mode of the real folder that holds the
        // link.
        if (::stat(EncodedName(folderPath).constData(), &folder) != 0)
            return path;
        if (!MayUseEntry(entry.st_uid, folder, ::geteuid())) {
            refusal = LinkRefusal();
            return {};
        }
        // Beyond kMaxLinks the path goes back unchanged and the save meets the loop error itself.
        if (++links > kMaxLinks)
            return path;
        QByteArray content(PATH_MAX, '\0');
        const ssize_t size =
            ::readlink(EncodedName(next).constData(), content.data(), size_t(content.size()));
        // A result that fills the whole buffer may be cut short, so it is treated as a failure.
        if (size < 0 || size >= content.size())
            return path;
        content.truncate(size);
        const QString target = QFile::decodeName(content);
        // A relative target is resolved from the link's folder, which resolved still is, because
        // next was not kept.
        if (target.startsWith(u'/'))
            resolved.clear();
        // For /tmp/x/f with x pointing to ../y, left becomes "..", "y", "f" from "/tmp", and the
        // walk ends at "/y/f".
        left = Components(target) + left;
    }
    return resolved.isEmpty() ? QStringLiteral("/") : resolved;
}

QString OtherUsersFileRefusal(const QString& target, const struct stat& entry) {
    struct stat folder {};
    if (::stat(EncodedName(QFileInfo(target).absolutePath()).constData(), &folder) != 0)
        return {};  // the save finds out
    return MayUseEntry(entry.st_uid, folder, ::geteuid()) ? QString() : FileRefusal();
}

QString OtherUsersFileRefusal(const QString& target) {
    struct stat entry {};
    // lstat, so a link standing at target is judged by its own owner.
    if (::lstat(EncodedName(target).constData(), &entry) != 0)
        return {};
    return OtherUsersFileRefusal(target, entry);
}

}  // namespace kvx
