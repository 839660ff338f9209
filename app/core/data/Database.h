#pragma once
// The connection to one SQLite database file.
//
// A connection only ever opens a file that exists: the program works on the
// database a user was given and must not leave an empty database behind
// because of a mistyped path. Every failure is thrown as DatabaseError with a
// text that names what went wrong (and the path, for opening).

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <exception>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
class Dataset;

// An error of the database layer: SQLite's own error or one of the layer's
// checks (unknown field, wrong state, value of the wrong kind).
//
// message() is what the user is shown. The layer's own errors are worded for
// the user already. SQLite's errors are explained by DatabaseErrorText (what
// happened and what to do, in German); SQLite's own English text is kept in
// sqliteText() and written to the log (category "didud.database") for
// whoever has to look into the matter, never into the message.
class DatabaseError : public std::runtime_error {
public:
    // An error of the layer itself; `message` is German and complete.
    explicit DatabaseError(const QString &message, int sqliteCode = 0);
    // An error SQLite reported: its result code (primary or extended) and its
    // own text; `context` says what was being done ("Die Datenbank ... kann
    // nicht geöffnet werden").
    // `systemErrno` is the operating system's error behind a failed read or
    // write (sqlite3_system_errno), which alone tells a full disk or a file
    // that reached the size limit from a failing drive.
    static DatabaseError fromSqlite(int code, const QString &sqliteText, const QString &context = {},
                                    int systemErrno = 0);
    // The record a save was meant for is no longer in `table` (another
    // program or a delete took it): nothing was written. Every save that
    // misses its record says so in these words.
    static DatabaseError recordGone(const QString &table);

    QString message() const { return message_; }
    // SQLite's primary result code, 0 for errors of the layer itself.
    int sqliteCode() const { return sqliteCode_; }
    // SQLite's own text; empty for the layer's errors.
    QString sqliteText() const { return sqliteText_; }

private:
    DatabaseError(const QString &message, int sqliteCode, const QString &sqliteText);

    QString message_;
    int sqliteCode_;
    QString sqliteText_;
};

// What a SQLite error means for the user and what to do about it, in German:
// a read-only file, a lock held by another program, a file that is no
// database, a missing table or column (a wrong or old database), a full
// disk, and so on. Of `sqliteText` only the rule a refused record broke is
// shown (its maker's words) and the name of a missing table or column.
QString DatabaseErrorText(int code, const QString &sqliteText, int systemErrno = 0);

// The text of any exception: its message for std::exception (and the
// database layer's errors), a fixed text otherwise.
QString ExceptionText(const std::exception_ptr &error);

class Database : public QObject {
    Q_OBJECT
public:
    explicit Database(QObject *owner = nullptr, const QString &name = {});
    ~Database() override;

    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void setPath(const QString &path);
    QString path() const { return path_; }

    // Opens the file given by path(). It must exist and be a SQLite database;
    // it is opened for reading and writing and never created.
    void open();
    void open(const QString &path);
    // Rolls back an open transaction and closes.
    void close();
    bool isOpen() const { return db_ != nullptr; }
    // True when the open file can only be read: SQLite opened it for reading
    // because it may not be written (its rights, a read-only medium), or its
    // folder may not be written, where SQLite keeps the journal of a save.
    // Nothing can be saved then.
    bool isReadOnly() const { return readOnly_; }

    // Milliseconds a statement waits for another process's lock (default 5000).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const { return busyTimeout_; }

    // Runs every statement of the text, one after the other (results are
    // discarded). Stops at the first failing statement and throws.
    void execute(const QString &sql);
    // Runs one statement with its values bound to the ?-placeholders in order.
    // Returns the number of rows it changed.
    int execute(const QString &sql, const QVariantList &params);

    // Transactions of the program's saves. startTransaction takes the write
    // lock at once (BEGIN IMMEDIATE), so a locked database fails here and
    // not half-way through a save. rollback() never throws and does nothing
    // when no transaction is open.
    void startTransaction();
    void commit();
    void rollback() noexcept;
    bool inTransaction() const;

    qint64 lastInsertRowId() const;

    // The columns of a table as the database declares them: name (and its
    // lower-case spelling), default value (null when none) and position in
    // the primary key (0: not part of it). Read once and kept while the
    // database's layout stays the same (its schema version, which every
    // change of a table by any program raises): a list opened for every
    // field of a print run would otherwise ask for it each time.
    struct TableColumn {
        QString name;
        QString lowerName;
        QVariant defaultValue;
        int keyPosition = 0;
    };
    std::shared_ptr<const std::vector<TableColumn>> tableColumns(const QString &table) const;
    sqlite3 *handle() const { return db_; }

    // Throws DatabaseError when the connection is closed.
    sqlite3 *checkedHandle() const;
    // Throws DatabaseError with the connection's current error message.
    [[noreturn]] void raise(int code, const QString &context = {}) const;

    // The value of a result column as the datasets hold it: qint64, double,
    // QString, QByteArray, or null.
    static QVariant columnValue(sqlite3_stmt *stmt, int column);
    // Binds one value to a prepared statement (1-based index).
    static void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value);
    // As bindValue, without SQLite copying the bytes of a text or blob: they
    // are held in keep[index - 1], which must hold them until the statement
    // has been stepped (and every parameter is bound again before the next
    // step). The next bind of the same index reuses that buffer, so binding
    // row after row allocates nothing per text.
    static void bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, std::vector<QByteArray> &keep);

private:
    friend class Dataset;
    friend class Statement;
    // Prepared statements kept for the next use of the same text: preparing
    // costs more than many a read it serves (the card reads its record lists
    // again on every move, a save its field's record and totals per field).
    // Only reset statements without bound values are kept, so none holds a
    // lock or a value; all are finalized before the connection closes.
    sqlite3_stmt *takePrepared(const QByteArray &sqlUtf8) const;
    void keepPrepared(const QByteArray &sqlUtf8, sqlite3_stmt *stmt) const noexcept;
    void dropPrepared() noexcept;

    // A dataset whose changes were written inside this connection's open
    // transaction: it forgets them as pending when that transaction commits
    // and keeps them pending when it rolls back.
    void enlist(Dataset *dataset);
    void delist(Dataset *dataset);
    // Runs one of the few fixed statements every save runs (the
    // transaction's BEGIN and COMMIT, a savepoint), kept prepared: a save
    // into a hundred fields runs each of them hundreds of times.
    void executeKept(const QByteArray &sqlUtf8);

    QString path_;
    sqlite3 *db_ = nullptr;
    bool readOnly_ = false;
    int busyTimeout_ = 5000;
    QList<QPointer<Dataset>> enlisted_;
    struct Prepared {
        QByteArray sql;
        sqlite3_stmt *stmt;
    };
    mutable std::vector<Prepared> prepared_;
    struct KnownTable {
        qint64 schemaVersion;
        std::shared_ptr<const std::vector<TableColumn>> columns;
    };
    mutable QHash<QString, KnownTable> knownTables_;
};

// While it lives, the connection's statements do not wait for another
// program's lock but fail at once. For the steps that put things back after
// a lock refused an action (the cursor back on the record shown): the user
// has waited for the lock once and is told of it; the way back must not
// wait for the same lock again. A closed or missing connection is left alone.
class LockWaitSkipped {
public:
    explicit LockWaitSkipped(Database *db);
    ~LockWaitSkipped();
    LockWaitSkipped(const LockWaitSkipped &) = delete;
    LockWaitSkipped &operator=(const LockWaitSkipped &) = delete;

private:
    QPointer<Database> db_;
};

// A prepared statement that is finalized when it goes out of scope.
class Statement {
public:
    Statement(const Database &db, const QByteArray &sqlUtf8);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;

    sqlite3_stmt *get() const { return stmt_; }
    // One step; true when a row is ready, false when done. Throws on error.
    bool step();
    void reset();
    // True when a step prepared the statement again because the tables
    // changed after it was prepared (through this connection or another
    // program): what it told of its columns before that step may be stale.
    bool reprepared() const;

private:
    const Database &db_;
    QByteArray sql_;
    sqlite3_stmt *stmt_ = nullptr;
    int reprepares_ = 0;
};
