#include "vehicledb/VehicleDatabase.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <cerrno>

#include "storage/AtomicFile.h"
#include "storage/Fd.h"
#include "storage/FdIo.h"
#include "storage/FileErrorText.h"
#include "text/LangText.h"

namespace kvx {

QString DateText(const QDateTime& time) {
    return time.toString(QLatin1String(kDateTextFormat));
}

namespace {

// The failed system call's error on writing path, said with the file.
QString SystemError(const QString& path) {
    return QStringLiteral("%1: %2").arg(path, FileErrorText(errno, FileAccess::Write));
}

// The journals SQLite keeps beside a database. Beside a file that holds nothing they are left
// over from a creation cut short, and SQLite would play such a journal back into the new file.
void RemoveJournalsOf(const QString& path) {
    for (const char* suffix : {"-journal", "-wal", "-shm"}) {
        const QString journal = path + QLatin1String(suffix);
        if (::unlink(EncodedName(journal).constData()) != 0 && errno != ENOENT)
            throw EDatabaseError(SystemError(journal));
    }
}

// The temporary file of a creation, removed unless it became the database.
class NewFile {
public:
    // Named as the tool's temporary files are, so that the start removes one that a killed
    // creation left behind; given the access SQLite gives the files it makes.
    explicit NewFile(const QString& path) : fd_(CreateTemporaryBeside(path, path_)) {
        if (!fd_ || ::fchmod(fd_.get(), 0644 & ~FileCreationMask()) != 0)
            throw EDatabaseError(SystemError(path));
        name_ = EncodedName(path_);
    }
    ~NewFile() {
        if (fd_ && !placed_)
            ::unlink(name_.constData());
    }
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;

    QString Path() const { return path_; }

    // Puts the file in place of path: beside nothing, or in place of a file that holds nothing.
    // A database made there meanwhile is kept. The rename is atomic, so path always names
    // either nothing, the file that was there, or the whole new database.
    void PlaceAt(const QString& path) {
        if (::fsync(fd_.get()) != 0)
            throw EDatabaseError(SystemError(Path()));
        if (TVehicleDatabase::IsCreated(path))
            return;
        RemoveJournalsOf(path);
        const QByteArray target = EncodedName(path);
        int renamed = ::renameat2(AT_FDCWD, name_.constData(), AT_FDCWD, target.constData(),
                                  RENAME_NOREPLACE);
        // A file there already (the empty one, or a database made a moment ago), or a file system
        // that cannot rename without replacing.
        if (renamed != 0 && (errno == EEXIST || errno == EINVAL || errno == ENOSYS)) {
            if (TVehicleDatabase::IsCreated(path))
                return;
            renamed = ::rename(name_.constData(), target.constData());
        }
        if (renamed != 0)
            throw EDatabaseError(SystemError(path));
        placed_ = true;
        // The rename reaches the disk with the folder.
        static_cast<void>(SyncFolderOf(path));
    }

private:
    QString path_;
    QByteArray name_;
    Fd fd_;
    bool placed_ = false;
};

}  // namespace

bool TVehicleDatabase::IsCreated(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    if (info.isFile() && info.size() == 0)
        return false;
    try {
        // Opened for writing, so that SQLite plays back a journal left by a transaction cut short
        // before it looks: a creation cut short then holds nothing again.
        SqliteConnection db(path, SqliteConnection::OpenMode::Existing);
        SqliteStatement tables(db, "SELECT COUNT(*) FROM sqlite_master");
        return !tables.Step() || tables.Int(0) != 0;
    } catch (const EDatabaseError&) {
        return true;
    }
}

void TVehicleDatabase::Create(const QString& path) {
    NewFile file(path);
    {
        SqliteConnection db(file.Path(), SqliteConnection::OpenMode::Existing);
        // Nobody else sees the file until it is whole, and a failure throws it away: it needs no
        // journal.
        db.Exec("PRAGMA journal_mode = OFF");
        db.Exec(kCreateCarsSql);
    }
    file.PlaceAt(path);
}

TVehicleDatabase::TVehicleDatabase(const QString& path)
    : db_(path, SqliteConnection::OpenMode::Existing) {}

void TVehicleDatabase::RequireWritableSchema() {
    SqliteStatement version(db_, "PRAGMA user_version");
    const qint64 found = version.Step() ? version.Int(0) : 0;
    if (found > kCarsSchemaVersion) {
        throw EDatabaseError(
            GetLangText(QStringLiteral("DatabaseNewerSchema"),
                        QStringLiteral("Файл базы данных создан более новой версией программы "
                                       "(версия схемы %1) и не может быть изменён."))
                .arg(found));
    }
}

qint64 TVehicleDatabase::CountVin(const QString& vin) {
    SqliteStatement count(db_, "SELECT COUNT(*) FROM cars WHERE vin = :vin");
    count.Bind({vin});
    return count.Step() ? count.Int(0) : 0;
}

int TVehicleDatabase::Update(const VehicleRecord& r) {
    SqliteStatement update(db_,
                           "UPDATE cars SET date = :date, iccid = :iccid, imei = :imei, "
                           "type = :type, marka = :marka, model = :model, color = :color, "
                           "fuel = :fuel WHERE vin = :vin");
    return update.Execute(
        {r.date, r.iccid, r.imei, r.type, r.brand, r.model, r.color, r.fuel, r.vin});
}

int TVehicleDatabase::Insert(const VehicleRecord& r) {
    SqliteStatement insert(db_,
                           "INSERT INTO cars(vin, date, iccid, imei, type, marka, model, color, "
                           "fuel) VALUES(:vin, :date, :iccid, :imei, :type, :marka, :model, "
                           ":color, :fuel)");
    return insert.Execute(
        {r.vin, r.date, r.iccid, r.imei, r.type, r.brand, r.model, r.color, r.fuel});
}

void TVehicleDatabase::ListRange(const QDateTime& from, const QDateTime& to,
                                 const std::function<void(VehicleRecord&&)>& row) {
    // The columns are named, so a file with more columns, or in another order, reads the same.
    SqliteStatement select(db_,
                           "SELECT vin, date, iccid, imei, type, marka, model, color, fuel "
                           "FROM cars WHERE date BETWEEN :from AND :to ORDER BY date DESC");
    select.Bind({DateText(from), DateText(to)});
    while (select.Step()) {
        row(VehicleRecord{select.Text(0), select.Text(1), select.Text(2), select.Text(3),
                          select.Text(4), select.Text(5), select.Text(6), select.Text(7),
                          select.Text(8)});
    }
}

int TVehicleDatabase::DeleteVin(const QString& vin) {
    SqliteStatement remove(db_, "DELETE FROM cars WHERE vin = :vin");
    return remove.Execute({vin});
}

}  // namespace kvx
