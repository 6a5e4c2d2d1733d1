#include "vehicledb/Sqlite.h"

#include <sqlite3.h>

#include <QFile>
#include <cerrno>

#include "storage/FileErrorText.h"
#include "text/LangText.h"

namespace kvx {

namespace {

// What SQLite's failure (rc, of the connection db when there is one) says. A failure on its file
// is worded as file errors are, by the system's error where SQLite keeps it (opening, reading
// and writing) and by the failure's kind otherwise, SQLite's message in brackets; an open that
// fails reads as access (a load needs the file that is there, a creation its folder). Any other
// failure keeps SQLite's message, within the tool's sentence.
QString FailureText(sqlite3* db, int rc, FileAccess opening) {
    const QString message =
        QString::fromUtf8(db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    const int systemError = db != nullptr ? sqlite3_system_errno(db) : 0;
    switch (rc & 0xFF) {
        case SQLITE_CANTOPEN:
            return FileErrorText(systemError, opening, message);
        case SQLITE_IOERR:
            return FileErrorText(systemError,
                                 rc == SQLITE_IOERR_READ || rc == SQLITE_IOERR_SHORT_READ
                                     ? FileAccess::Read
                                     : FileAccess::Write,
                                 message);
        case SQLITE_FULL:
            return FileErrorText(ENOSPC, FileAccess::Write, message);
        case SQLITE_PERM:
            return FileErrorText(EACCES, FileAccess::Write, message);
        case SQLITE_READONLY:
            // Not to be written (opened for reading only, say), for a cause SQLite does not
            // keep.
            return FileErrorText(0, FileAccess::Write, message);
        default:
            break;
    }
    return QStringLiteral("%1 (%2)").arg(GetLangText("DatabaseError", "Ошибка базы данных"),
                                         message);
}

}  // namespace

SqliteConnection::SqliteConnection(const QString& path, OpenMode mode) {
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            FailureText(db_, db_ != nullptr ? sqlite3_extended_errcode(db_) : rc,
                        mode == OpenMode::Create ? FileAccess::Write : FileAccess::Read);
        sqlite3_close(db_);
        db_ = nullptr;
        // SQLite's own words do not say which file.
        throw EDatabaseError(QStringLiteral("%1: %2").arg(path, reason));
    }
    sqlite3_extended_result_codes(db_, 1);
    sqlite3_busy_timeout(db_, kBusyTimeoutMs);
}

SqliteConnection::~SqliteConnection() {
    sqlite3_close(db_);
}

void SqliteConnection::Exec(const char* sql) {
    if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        Throw();
}

void SqliteConnection::Throw() const {
    // A file SQLite opens on its way (a journal) is opened to be written.
    throw EDatabaseError(FailureText(db_, sqlite3_extended_errcode(db_), FileAccess::Write));
}

SqliteStatement::SqliteStatement(SqliteConnection& db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &stmt_, nullptr) != SQLITE_OK)
        db_.Throw();
}

SqliteStatement::~SqliteStatement() {
    sqlite3_finalize(stmt_);
}

void SqliteStatement::Bind(const QStringList& values) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    int position = 1;
    for (const QString& value : values) {
        const QByteArray utf8 = value.toUtf8();
        if (sqlite3_bind_text(stmt_, position++, utf8.constData(), int(utf8.size()),
                              SQLITE_TRANSIENT) != SQLITE_OK)
            db_.Throw();
    }
}

bool SqliteStatement::Step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    db_.Throw();
}

QString SqliteStatement::Text(int column) const {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
    return text == nullptr ? QString()
                           : QString::fromUtf8(text, sqlite3_column_bytes(stmt_, column));
}

qint64 SqliteStatement::Int(int column) const {
    return sqlite3_column_int64(stmt_, column);
}

int SqliteStatement::Execute(const QStringList& values) {
    Bind(values);
    while (Step()) {
    }
    return sqlite3_changes(db_.Handle());
}

}  // namespace kvx
