#include "vehicledb/Sqlite.h"

#include <sqlite3.h>

#include <QFile>

namespace kvx {

SqliteConnection::SqliteConnection(const QString& path, OpenMode mode) {
    const int flags = SQLITE_OPEN_READWRITE | (mode == OpenMode::Create ? SQLITE_OPEN_CREATE : 0);
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // The bare "unable to open database file" does not say which file.
        const QString reason = db_ != nullptr ? QString::fromUtf8(sqlite3_errmsg(db_))
                                              : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db_);
        db_ = nullptr;
        throw EDatabaseError(QStringLiteral("%1: %2").arg(reason, path));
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
    throw EDatabaseError(QString::fromUtf8(sqlite3_errmsg(db_)));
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
