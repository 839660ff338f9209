#pragma once
// Database files of the tests and a look at what they really hold: files made
// from the program's schema (or from a few lines of SQL of the test's own) or
// copied from the databases the build makes, read and changed through
// connections of their own. Everything goes through SQLite directly, never
// through the program's database layer that the tests are checking.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QVariant>

#include <sqlite3.h>

#include <stdexcept>
#include <string>

namespace testdb {

// The databases the build makes: the empty template and the sample.
inline const QString kTemplateDatabase = QStringLiteral(DIDUD_BIN_DIR "/Feldra.db3");
inline const QString kSampleDatabase = QStringLiteral(DIDUD_BIN_DIR "/sample/Feldra.db3");

// A file of the source tree, e.g. "data/sample.sql".
inline QString sourcePath(const QString &relative)
{
    return QStringLiteral(DIDUD_TEST_SOURCE_DIR "/") + relative;
}

inline QByteArray readSourceFile(const QString &relative)
{
    QFile file(sourcePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + file.fileName().toStdString());
    return file.readAll();
}

// The program's schema, as the build makes the databases from it.
inline QByteArray schemaSql()
{
    return readSourceFile(QStringLiteral("data/schema.sql"));
}

// A connection of its own to a database file, closed when it goes.
class Connection {
public:
    // flags as sqlite3_open_v2 takes them; a busy timeout lets the test wait
    // for a lock the code under test still holds instead of failing at once.
    Connection(const QString &path, int flags, int busyTimeoutMs = 0)
    {
        if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db_, flags, nullptr) != SQLITE_OK) {
            error_ = "cannot open " + path.toStdString() + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
            sqlite3_close(db_);
            db_ = nullptr;
        } else if (busyTimeoutMs > 0) {
            sqlite3_busy_timeout(db_, busyTimeoutMs);
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    bool isOpen() const { return db_ != nullptr; }
    // Why the last step failed.
    const std::string &error() const { return error_; }

    // Runs SQL text of one or more statements.
    bool exec(const QByteArray &sql)
    {
        if (!db_)
            return false;
        char *message = nullptr;
        const int rc = sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &message);
        error_ = message ? message : "";
        sqlite3_free(message);
        return rc == SQLITE_OK;
    }

    // Hands the rows of a query to onRow(stmt) until it returns false. The
    // number of rows handed over, or -1 when the query cannot be prepared or
    // a step fails.
    template <typename OnRow>
    int forEachRow(const QByteArray &sql, OnRow onRow)
    {
        if (!db_)
            return -1;
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), -1, &stmt, nullptr) != SQLITE_OK) {
            error_ = sqlite3_errmsg(db_);
            sqlite3_finalize(stmt);
            return -1;
        }
        int rows = 0;
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            ++rows;
            if (!onRow(stmt)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        if (rc != SQLITE_DONE)
            error_ = sqlite3_errmsg(db_);
        sqlite3_finalize(stmt);
        return rc == SQLITE_DONE ? rows : -1;
    }

private:
    sqlite3 *db_ = nullptr;
    std::string error_;
};

// A column as SQLite holds it: qint64, double, QString, or a null QVariant
// for NULL and blobs.
inline QVariant columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant::fromValue<qint64>(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, column);
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, column)),
                                 sqlite3_column_bytes(stmt, column));
    default:
        return QVariant();
    }
}

// Makes the database file from SQL text, or adds the SQL to a file that
// exists already.
inline void createDatabase(const QString &path, const QByteArray &sql)
{
    Connection db(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (!db.exec(sql))
        throw std::runtime_error("test database " + path.toStdString() + ": " + db.error());
}

// A database file with the program's schema plus, optionally, SQL of the
// test's own (rows, or tables the schema does not have).
inline void createFromSchema(const QString &path, const QByteArray &extraSql = {})
{
    createDatabase(path, schemaSql());
    if (!extraSql.isEmpty())
        createDatabase(path, extraSql);
}

// A database file with the program's schema and the master data of the
// window tests (tests/support/master_data.sql): two farms, crops,
// fertilisers, products, operators, machinery and measures.
inline void createMasterDataFixture(const QString &path)
{
    createFromSchema(path, readSourceFile(QStringLiteral("tests/support/master_data.sql")));
}

// Copies a database the build made to `to` and makes the copy writable: the
// build's files may be read-only, and the tests change their copies.
inline bool copyDatabase(const QString &to, const QString &from = kSampleDatabase)
{
    if (!QFile::copy(from, to))
        return false;
    QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return true;
}

// The code under test may still hold a lock on the file for a moment.
inline constexpr int kBusyTimeoutMs = 2000;

// Runs SQL on a connection of its own, on a file that exists.
inline void exec(const QString &path, const QString &sql)
{
    Connection db(path, SQLITE_OPEN_READWRITE, kBusyTimeoutMs);
    if (!db.exec(sql.toUtf8()))
        throw std::runtime_error("exec: " + db.error());
}

// Every row of a query, read by a connection of its own; each column as
// columnValue gives it.
inline QList<QVariantList> query(const QString &path, const QString &sql)
{
    Connection db(path, SQLITE_OPEN_READWRITE, kBusyTimeoutMs);
    QList<QVariantList> rows;
    const int count = db.forEachRow(sql.toUtf8(), [&rows](sqlite3_stmt *stmt) {
        QVariantList row;
        for (int c = 0; c < sqlite3_column_count(stmt); ++c)
            row.append(columnValue(stmt, c));
        rows.append(row);
        return true;
    });
    if (count < 0)
        throw std::runtime_error("query: " + db.error());
    return rows;
}

// The first column of the first row (null when there is no row).
inline QVariant value(const QString &path, const QString &sql)
{
    const QList<QVariantList> rows = query(path, sql);
    return rows.isEmpty() || rows.first().isEmpty() ? QVariant() : rows.first().first();
}

// The first column of the first row as SQLite writes it as text, read by a
// read-only connection that never waits for a lock: "<null>" for NULL,
// "<none>" without a row, "<error>" when the query cannot run. Comparing
// text shows exactly what the file holds, down to "2.0" against "2".
inline std::string scalar(const QString &path, const char *sql)
{
    Connection db(path, SQLITE_OPEN_READONLY);
    std::string result = "<none>";
    const int rows = db.forEachRow(QByteArray(sql), [&result](sqlite3_stmt *stmt) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, 0));
        result = sqlite3_column_type(stmt, 0) == SQLITE_NULL ? "<null>" : text ? text : "";
        return false;
    });
    return rows < 0 ? "<error>" : result;
}

} // namespace testdb
