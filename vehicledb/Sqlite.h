#pragma once

#include <QString>
#include <QStringList>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

namespace kvx {

// A failure of the database layer, with the text it gives for it.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
};

// One connection to an SQLite file, open for the life of the object.
class SqliteConnection {
public:
    enum class OpenMode {
        Existing,  // the file must exist already
        Create,    // a missing file is created
    };
    // How long a statement waits for another process's lock before it fails as busy.
    static constexpr int kBusyTimeoutMs = 1000;

    SqliteConnection(const QString& path, OpenMode mode);
    ~SqliteConnection();
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    sqlite3* Handle() const { return db_; }
    // Runs statements that take no values and return no rows.
    void Exec(const char* sql);
    // Throws the connection's last error.
    [[noreturn]] void Throw() const;

private:
    sqlite3* db_ = nullptr;
};

// One prepared statement; values are bound by position, all as text.
class SqliteStatement {
public:
    SqliteStatement(SqliteConnection& db, const char* sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    void Bind(const QStringList& values);
    // Advances to the next result row; false when there is none left.
    bool Step();
    // A column of the current row as text; NULL reads as an empty text.
    QString Text(int column) const;
    qint64 Int(int column) const;
    // Binds the values, runs the statement to its end and returns the number of rows changed.
    int Execute(const QStringList& values);

private:
    SqliteConnection& db_;
    sqlite3_stmt* stmt_ = nullptr;
};

}  // namespace kvx
