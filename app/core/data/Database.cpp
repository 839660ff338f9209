#include "core/data/Database.h"

#include <cerrno>
#include <iterator>
#include <optional>
#include <new>

#include "core/data/Dataset.h"
#include "core/services/SafeFile.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QStringEncoder>

#include <sqlite3.h>

namespace {
Q_LOGGING_CATEGORY(lcDatabase, "didud.database")
} // namespace

DatabaseError::DatabaseError(const QString &message, int sqliteCode) : DatabaseError(message, sqliteCode, QString())
{
}

DatabaseError::DatabaseError(const QString &message, int sqliteCode, const QString &sqliteText)
    : std::runtime_error(message.toStdString()), message_(message), sqliteCode_(sqliteCode), sqliteText_(sqliteText)
{
}

DatabaseError DatabaseError::fromSqlite(int code, const QString &sqliteText, const QString &context, int systemErrno)
{
    // SQLite's own words are English and technical: they go to the log, for
    // whoever looks into the matter, and stay out of the user's message.
    qCWarning(lcDatabase, "SQLite %d (errno %d): %s%s%s", code, systemErrno, qUtf8Printable(sqliteText),
              context.isEmpty() ? "" : " - ", qUtf8Printable(context));
    const QString explained = DatabaseErrorText(code, sqliteText, systemErrno);
    return DatabaseError(context.isEmpty() ? explained : context + QStringLiteral(": ") + explained, code & 0xff,
                         sqliteText);
}

DatabaseError DatabaseError::recordGone(const QString &table)
{
    return DatabaseError(QStringLiteral("Der Datensatz wurde in der Tabelle %1 nicht gefunden: "
                                        "er wurde inzwischen geändert oder gelöscht.")
                             .arg(table));
}

namespace {

// The name SQLite's text gives after `prefix` ("no such table: betrieb"),
// empty when the text does not start so.
QString nameAfter(const QString &sqliteText, QLatin1StringView prefix)
{
    if (!sqliteText.startsWith(prefix))
        return {};
    return sqliteText.mid(prefix.size()).trimmed();
}

} // namespace

QString DatabaseErrorText(int code, const QString &sqliteText, int systemErrno)
{
    const QString wrongDatabase = QStringLiteral("Es ist wohl eine falsche oder veraltete Datenbank. Bitte in der "
                                                 "Einstellungsdatei ZEDeza.ini unter [Datei] DB die richtige "
                                                 "Datenbank (Feldra.db3) eintragen.");
    QString text;
    // A write the system refused for want of room or because the file reached
    // the size a process may write: the drive itself is fine.
    // SQLite does not always keep the system's error of a failed write; a
    // process that runs under a limit of file sizes most likely met it then.
    if ((code & 0xff) == SQLITE_IOERR)
        systemErrno = LikelyWriteError(systemErrno);
    const bool noRoom = systemErrno == ENOSPC || systemErrno == EDQUOT;
    const bool sizeLimit = systemErrno == EFBIG;
    if ((code & 0xff) == SQLITE_FULL || ((code & 0xff) == SQLITE_IOERR && (noRoom || sizeLimit))) {
        if (sizeLimit)
            return QStringLiteral("Die Datenbankdatei hat die Größe erreicht, die das Programm schreiben darf "
                                  "(Grenze für Dateigrößen, ulimit -f): Es wurde nichts gespeichert. Bitte das "
                                  "Programm ohne diese Grenze starten und es dann noch einmal versuchen.");
        return QStringLiteral("Der Datenträger ist voll: Es wurde nichts gespeichert. Bitte Platz auf dem "
                              "Datenträger schaffen und es dann noch einmal versuchen.");
    }
    switch (code & 0xff) {
    case SQLITE_READONLY:
        text = QStringLiteral("Die Datenbank ist schreibgeschützt: Es wurde nichts gespeichert. Bitte die "
                              "Schreibrechte der Datenbankdatei und ihres Ordners prüfen und das Programm neu "
                              "starten.");
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        text = QStringLiteral("Die Datenbank ist gesperrt, weil ein anderes Programm sie gerade benutzt: Es "
                              "wurde nichts geändert. Bitte das andere Programm beenden oder einen Moment warten "
                              "und es dann noch einmal versuchen.");
        break;
    case SQLITE_NOTADB:
        text = QStringLiteral("Die Datei ist keine SQLite-Datenbank (oder sie ist beschädigt). ") + wrongDatabase;
        break;
    case SQLITE_CORRUPT:
        text = QStringLiteral("Die Datenbank ist beschädigt. Bitte eine Sicherungskopie der Datenbank "
                              "zurückspielen.");
        break;
    case SQLITE_FULL:
        text = QStringLiteral("Der Datenträger ist voll: Es wurde nichts gespeichert. Bitte Platz auf dem "
                              "Datenträger schaffen und es dann noch einmal versuchen.");
        break;
    case SQLITE_IOERR:
        text = QStringLiteral("Die Datenbankdatei konnte nicht gelesen oder geschrieben werden "
                              "(Ein-/Ausgabefehler). Bitte den Datenträger prüfen (bei einem Netzlaufwerk oder "
                              "USB-Stick: ob er noch verbunden ist) und das Programm neu starten.");
        break;
    case SQLITE_CANTOPEN:
        text = QStringLiteral("Die Datenbankdatei oder eine Hilfsdatei in ihrem Ordner kann nicht geöffnet "
                              "werden. Bitte prüfen, ob die Datei vorhanden ist und ihr Ordner beschrieben "
                              "werden darf.");
        break;
    case SQLITE_PERM:
    case SQLITE_AUTH:
        text = QStringLiteral("Der Zugriff auf die Datenbank wurde verweigert. Bitte die Zugriffsrechte der "
                              "Datenbankdatei prüfen.");
        break;
    case SQLITE_NOMEM:
        text = QStringLiteral("Zu wenig Arbeitsspeicher. Bitte andere Programme schließen und es noch einmal "
                              "versuchen.");
        break;
    case SQLITE_CONSTRAINT:
        text = QStringLiteral("Die Datenbank hat den Datensatz abgelehnt, weil er gegen eine ihrer Regeln "
                              "verstößt (zum Beispiel ein doppelter oder ein unzulässiger Wert): Es wurde nichts "
                              "gespeichert. Bitte die Eingaben prüfen.");
        // Which rule: the words of whoever made it (a trigger's own message,
        // the condition of a check), the one thing that tells which input.
        if (!sqliteText.isEmpty())
            text += QStringLiteral("\nRegel: %1").arg(sqliteText);
        break;
    case SQLITE_SCHEMA:
        text = QStringLiteral("Der Aufbau der Datenbank wurde von einem anderen Programm geändert. Bitte das "
                              "Programm neu starten.");
        break;
    default:
        if (const QString table = nameAfter(sqliteText, QLatin1StringView("no such table:")); !table.isEmpty())
            text = QStringLiteral("In der Datenbank fehlt die Tabelle \u201E%1\u201C. ").arg(table) + wrongDatabase;
        else if (const QString column = nameAfter(sqliteText, QLatin1StringView("no such column:")); !column.isEmpty())
            text = QStringLiteral("In der Datenbank fehlt die Spalte \u201E%1\u201C. ").arg(column) + wrongDatabase;
        else
            text = QStringLiteral("Die Datenbank hat einen Fehler gemeldet.");
        break;
    }
    return text;
}

QString ExceptionText(const std::exception_ptr &error)
{
    try {
        std::rethrow_exception(error);
    } catch (const DatabaseError &e) {
        return e.message();
    } catch (const std::bad_alloc &) {
        return QStringLiteral("Der Arbeitsspeicher hat nicht gereicht: Der Vorgang wurde abgebrochen. Bitte andere "
                              "Programme schließen und es noch einmal versuchen. (std::bad_alloc)");
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

Database::Database(QObject *owner, const QString &name) : QObject(owner)
{
    setObjectName(name);
}

Database::~Database()
{
    close();
}

void Database::setPath(const QString &path)
{
    path_ = path;
}

void Database::open(const QString &path)
{
    setPath(path);
    open();
}

void Database::open()
{
    if (db_)
        return;
    const QString shown = QStringLiteral("\"%1\"").arg(path_);
    if (path_.trimmed().isEmpty())
        throw DatabaseError(QStringLiteral("Keine Datenbank angegeben: der Datenbankpfad ist leer."));
    // SQLite would create a missing file (or an in-memory or temporary
    // database for special names); checking first keeps every such path an
    // error that names it.
    const QFileInfo info(path_);
    if (!info.exists())
        throw DatabaseError(QStringLiteral("Datenbank nicht gefunden: %1").arg(shown), SQLITE_CANTOPEN);
    if (!info.isFile())
        throw DatabaseError(QStringLiteral("Die Datenbank %1 ist keine Datei.").arg(shown), SQLITE_CANTOPEN);

    sqlite3 *db = nullptr;
    const QByteArray file = path_.toUtf8();
    int rc = sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close(db);
        throw DatabaseError::fromSqlite(rc, reason, QStringLiteral("Die Datenbank %1 kann nicht geöffnet werden").arg(shown));
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeout_);
    // The SQL catalogue compares with double-quoted texts (psmanw.Typ = "H");
    // keep SQLite's legacy reading of them as string literals switched on.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 1, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 1, nullptr);

    // SQLite reads the file lazily; reading the schema now turns a file that
    // is not a database into an error here. Nothing is written to it.
    sqlite3_stmt *probe = nullptr;
    rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM sqlite_master", -1, &probe, nullptr);
    if (rc == SQLITE_OK)
        rc = sqlite3_step(probe);
    sqlite3_finalize(probe);
    if (rc != SQLITE_ROW) {
        const QString reason = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_close(db);
        throw DatabaseError::fromSqlite(rc, reason, QStringLiteral("Die Datenbank %1 kann nicht gelesen werden").arg(shown));
    }
    // SQLite opens a file it may not write for reading only, without an
    // error: saves would fail one by one. A folder that cannot be written
    // has the same effect, since SQLite keeps its journal beside the file.
    readOnly_ = sqlite3_db_readonly(db, "main") == 1 || !QFileInfo(info.absolutePath()).isWritable();
    db_ = db;
}

void Database::close()
{
    if (!db_)
        return;
    rollback();
    dropPrepared();
    knownTables_.clear();
    // Statements still in use are finalized when they are done; close_v2
    // lets the connection go then.
    sqlite3_close_v2(db_);
    db_ = nullptr;
    readOnly_ = false;
}

void Database::setBusyTimeout(int milliseconds)
{
    busyTimeout_ = milliseconds;
    if (db_)
        sqlite3_busy_timeout(db_, milliseconds);
}

LockWaitSkipped::LockWaitSkipped(Database *db) : db_(db)
{
    if (db_ && db_->handle())
        sqlite3_busy_timeout(db_->handle(), 0);
}

LockWaitSkipped::~LockWaitSkipped()
{
    if (db_ && db_->handle())
        sqlite3_busy_timeout(db_->handle(), db_->busyTimeout());
}

sqlite3 *Database::checkedHandle() const
{
    if (!db_)
        throw DatabaseError(QStringLiteral("Die Datenbank ist nicht geöffnet."));
    return db_;
}

void Database::raise(int code, const QString &context) const
{
    throw DatabaseError::fromSqlite(
        code, db_ ? QString::fromUtf8(sqlite3_errmsg(db_)) : QString::fromUtf8(sqlite3_errstr(code)), context,
        db_ ? sqlite3_system_errno(db_) : 0);
}

void Database::execute(const QString &sql)
{
    sqlite3 *db = checkedHandle();
    const QByteArray text = sql.toUtf8();
    const char *tail = text.constData();
    const char *end = tail + text.size();
    while (tail < end) {
        sqlite3_stmt *stmt = nullptr;
        const char *next = nullptr;
        int rc = sqlite3_prepare_v2(db, tail, int(end - tail), &stmt, &next);
        if (rc != SQLITE_OK)
            raise(rc);
        tail = next;
        if (!stmt) // white space or a comment at the end
            continue;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(db));
            const int systemErrno = sqlite3_system_errno(db);
            sqlite3_finalize(stmt);
            throw DatabaseError::fromSqlite(rc, message, {}, systemErrno);
        }
        sqlite3_finalize(stmt);
    }
}

int Database::execute(const QString &sql, const QVariantList &params)
{
    Statement stmt(*this, sql.toUtf8());
    for (int i = 0; i < params.size(); ++i)
        bindValue(stmt.get(), i + 1, params.at(i));
    while (stmt.step()) {
    }
    return sqlite3_changes(db_);
}

void Database::executeKept(const QByteArray &sqlUtf8)
{
    Statement statement(*this, sqlUtf8);
    while (statement.step()) {
    }
}

void Database::startTransaction()
{
    executeKept(QByteArrayLiteral("BEGIN IMMEDIATE"));
}

void Database::commit()
{
    executeKept(QByteArrayLiteral("COMMIT"));
    // Only now are the written changes stored for good.
    const auto enlisted = std::exchange(enlisted_, {});
    for (const QPointer<Dataset> &dataset : enlisted)
        if (dataset)
            dataset->commitUpdates();
}

void Database::rollback() noexcept
{
    const auto enlisted = std::exchange(enlisted_, {});
    for (const QPointer<Dataset> &dataset : enlisted)
        if (dataset)
            dataset->discardWrittenUpdates();
    // SQLite ends the transaction by itself after some errors (disk full,
    // I/O); then there is nothing left to roll back.
    if (db_ && !sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    // A table changed and rolled back leaves the schema version where it
    // was; what was read of it meanwhile must not count for a later change
    // that reaches the same version.
    knownTables_.clear();
}

bool Database::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

qint64 Database::lastInsertRowId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

void Database::enlist(Dataset *dataset)
{
    for (const QPointer<Dataset> &known : std::as_const(enlisted_))
        if (known == dataset)
            return;
    enlisted_.append(dataset);
}

void Database::delist(Dataset *dataset)
{
    enlisted_.removeIf([dataset](const QPointer<Dataset> &known) { return !known || known == dataset; });
}

namespace {

QByteArray &keptFor(std::vector<QByteArray> &keep, int index)
{
    if (keep.size() < size_t(index))
        keep.resize(size_t(index));
    return keep[size_t(index) - 1];
}

// Binds the value; with keep, the bytes of a text or blob are bound where
// they lie, in keep[index - 1], instead of being copied by SQLite.
void bindOne(sqlite3_stmt *stmt, int index, const QVariant &value, std::vector<QByteArray> *keep)
{
    int rc = SQLITE_OK;
    const int type = value.typeId();
    if (value.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else if (type == QMetaType::LongLong) {
        // The types a dataset stores its values in, read without conversion.
        rc = sqlite3_bind_int64(stmt, index, *static_cast<const qint64 *>(value.constData()));
    } else if (type == QMetaType::Double) {
        rc = sqlite3_bind_double(stmt, index, *static_cast<const double *>(value.constData()));
    } else {
        switch (type) {
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Bool:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            rc = sqlite3_bind_int64(stmt, index, value.toLongLong());
            break;
        case QMetaType::Float:
            rc = sqlite3_bind_double(stmt, index, value.toDouble());
            break;
        case QMetaType::QByteArray: {
            QByteArray bytes = value.toByteArray();
            const char *data = bytes.constData();
            const auto size = sqlite3_uint64(bytes.size());
            if (keep) {
                keptFor(*keep, index) = std::move(bytes);
                rc = sqlite3_bind_blob64(stmt, index, data, size, SQLITE_STATIC);
            } else {
                rc = sqlite3_bind_blob64(stmt, index, data, size, SQLITE_TRANSIENT);
            }
            break;
        }
        default: {
            // UTF-8 is the database's own encoding: SQLite stores it without
            // converting, and Qt's conversion is cheaper than SQLite's.
            if (keep) {
                // Into the parameter's own buffer, which the last row bound
                // left with room: binding many rows allocates nothing per text.
                const QString converted = type == QMetaType::QString ? QString() : value.toString();
                const QString &text = type == QMetaType::QString ? *static_cast<const QString *>(value.constData()) : converted;
                QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
                QByteArray &utf8 = keptFor(*keep, index);
                utf8.resize(encoder.requiredSpace(text.size()));
                utf8.truncate(encoder.appendToBuffer(utf8.data(), text) - utf8.constData());
                rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_STATIC,
                                         SQLITE_UTF8);
                break;
            }
            const QByteArray utf8 = type == QMetaType::QString ? static_cast<const QString *>(value.constData())->toUtf8()
                                                               : value.toString().toUtf8();
            rc = sqlite3_bind_text64(stmt, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT,
                                     SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DatabaseError::fromSqlite(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

} // namespace

void Database::bindValue(sqlite3_stmt *stmt, int index, const QVariant &value)
{
    bindOne(stmt, index, value, nullptr);
}

void Database::bindValue(sqlite3_stmt *stmt, int index, const QVariant &value, std::vector<QByteArray> &keep)
{
    bindOne(stmt, index, value, &keep);
}

namespace {
// Enough for every list of the largest window and the writes of a save; the
// least recently used statement goes first.
constexpr size_t kKeptStatements = 64;
} // namespace

sqlite3_stmt *Database::takePrepared(const QByteArray &sqlUtf8) const
{
    sqlite3 *handle = checkedHandle();
    for (auto it = prepared_.rbegin(); it != prepared_.rend(); ++it) {
        if (it->sql == sqlUtf8) {
            sqlite3_stmt *stmt = it->stmt;
            prepared_.erase(std::next(it).base());
            return stmt;
        }
    }
    sqlite3_stmt *stmt = nullptr;
    const int rc = sqlite3_prepare_v2(handle, sqlUtf8.constData(), int(sqlUtf8.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(stmt);
        raise(rc);
    }
    if (!stmt)
        throw DatabaseError(QStringLiteral("Leere SQL-Anweisung."));
    return stmt;
}

void Database::keepPrepared(const QByteArray &sqlUtf8, sqlite3_stmt *stmt) const noexcept
{
    if (!stmt)
        return;
    // A statement of a connection closed meanwhile is only finalized.
    if (!db_ || sqlite3_db_handle(stmt) != db_) {
        sqlite3_finalize(stmt);
        return;
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    try {
        if (prepared_.size() >= kKeptStatements) {
            sqlite3_finalize(prepared_.front().stmt);
            prepared_.erase(prepared_.begin());
        }
        prepared_.push_back({sqlUtf8, stmt});
    } catch (...) {
        sqlite3_finalize(stmt);
    }
}

void Database::dropPrepared() noexcept
{
    for (const Prepared &kept : prepared_)
        sqlite3_finalize(kept.stmt);
    prepared_.clear();
}

std::shared_ptr<const std::vector<Database::TableColumn>> Database::tableColumns(const QString &table) const
{
    // The version is read without waiting: under another program's lock the
    // columns are read as they always were, from what the connection knows.
    std::optional<qint64> version;
    sqlite3 *handle = checkedHandle();
    sqlite3_busy_timeout(handle, 0);
    try {
        Statement schema(*this, QByteArrayLiteral("PRAGMA schema_version"));
        if (schema.step())
            version = sqlite3_column_int64(schema.get(), 0);
    } catch (const DatabaseError &) {
    }
    sqlite3_busy_timeout(handle, busyTimeout_);
    const auto known = knownTables_.constFind(table);
    if (version && known != knownTables_.constEnd() && known->schemaVersion == *version)
        return known->columns;
    auto columns = std::make_shared<std::vector<TableColumn>>();
    {
        QString quotedName = table;
        quotedName.replace(QLatin1Char('"'), QLatin1String("\"\""));
        Statement info(*this, (QStringLiteral("PRAGMA table_info(\"") + quotedName + QStringLiteral("\")")).toUtf8());
        while (info.step()) {
            TableColumn column;
            column.name = QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 1)));
            column.lowerName = column.name.toLower();
            if (sqlite3_column_type(info.get(), 4) != SQLITE_NULL)
                column.defaultValue =
                    QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(info.get(), 4)));
            column.keyPosition = sqlite3_column_int(info.get(), 5);
            columns->push_back(std::move(column));
        }
    }
    if (version)
        knownTables_.insert(table, KnownTable{*version, columns});
    return columns;
}

Statement::Statement(const Database &db, const QByteArray &sqlUtf8) : db_(db), sql_(sqlUtf8)
{
    stmt_ = db.takePrepared(sqlUtf8);
    reprepares_ = sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0);
}

bool Statement::reprepared() const
{
    return sqlite3_stmt_status(stmt_, SQLITE_STMTSTATUS_REPREPARE, 0) != reprepares_;
}

Statement::~Statement()
{
    db_.keepPrepared(sql_, stmt_);
}

bool Statement::step()
{
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    // The error text belongs to the connection; reset so the statement no
    // longer holds a lock while the caller rolls back.
    QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    const int systemErrno = sqlite3_system_errno(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw DatabaseError::fromSqlite(rc, message, {}, systemErrno);
}

void Statement::reset()
{
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

QVariant Database::columnValue(sqlite3_stmt *stmt, int column)
{
    switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, column)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
        const char *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        return QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, column)));
    }
    case SQLITE_BLOB: {
        const char *data = static_cast<const char *>(sqlite3_column_blob(stmt, column));
        return QVariant(QByteArray(data, sqlite3_column_bytes(stmt, column)));
    }
    default:
        return QVariant();
    }
}
