// The cached updates of a Dataset: what is pending, writing it to the updating
// table, and forgetting or undoing it.
//
// What must stay true: applyUpdates writes the changes in the order they were
// made, all or nothing: its own transaction, or a savepoint inside the
// connection's transaction, where the changes stay pending until that commits
// (Database::commit) and remain pending if it rolls back. A failed apply
// leaves the database and the pending changes as they were. An insert writes
// only the assigned columns and learns the key and the DEFAULT values the
// database gave (read back by the INSERT itself); an update writes only the
// columns that changed, and an update or delete finds its row by the key
// values it was stored under (those before the change). Values are bound, never written into the SQL; table
// and column names come from the schema, quoted.
//
// The dataset's jobs, one file each: Dataset.cpp (set-up), DatasetOpen.cpp
// (opening and reading), DatasetFields.cpp (fields), DatasetCursor.cpp (rows,
// bookmarks and the cursor), DatasetOrder.cpp (the local order),
// DatasetMasterDetail.cpp (following a master), DatasetEditing.cpp (editing)
// and DatasetUpdates.cpp (cached updates); Dataset_p.h holds what they share.
// Dataset.h states the contract of the whole.

#include "core/data/Dataset.h"
#include "core/data/Dataset_p.h"

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace dataset_detail;

namespace {

// Which table's rows belong to which (RegisterOwnedTable), by the lower-case
// name of the owned table.
struct OwnerLink {
    QString ownerTable;
    QString linkField;
};

QHash<QString, OwnerLink> &ownerLinks()
{
    static QHash<QString, OwnerLink> links;
    return links;
}

} // namespace

void RegisterOwnedTable(const QString &table, const QString &ownerTable, const QString &linkField)
{
    ownerLinks().insert(table.trimmed().toLower(), {ownerTable.trimmed(), linkField.trimmed()});
}

// The statements of one apply, one per shape of change; they come from and
// go back to the connection's kept statements, and the text of each shape is
// kept by the dataset, so the next save of the same shape neither builds nor
// prepares anything.
class Dataset::StatementCache {
public:
    StatementCache(Database &db, std::map<std::string, QByteArray> &texts) : db_(db), texts_(texts) {}
    ~StatementCache()
    {
        for (auto &[shape, kept] : statements_)
            db_.keepPrepared(kept.sql, kept.stmt);
    }
    StatementCache(const StatementCache &) = delete;
    StatementCache &operator=(const StatementCache &) = delete;

    // The statement of `shape`, or null when its text was never built.
    sqlite3_stmt *find(const std::string &shape)
    {
        if (const auto it = statements_.find(shape); it != statements_.end())
            return it->second.stmt;
        const auto text = texts_.find(shape);
        return text == texts_.end() ? nullptr : take(shape, text->second);
    }

    sqlite3_stmt *add(const std::string &shape, const QString &sql)
    {
        const QByteArray &text = texts_.insert_or_assign(shape, sql.toUtf8()).first->second;
        return take(shape, text);
    }

    // The bytes of the texts and blobs bound, one buffer per parameter index:
    // the statement reads them in place, so they live until it has stepped.
    // Every parameter is bound again before a statement steps the next time,
    // and the buffers are reused from change to change.
    std::vector<QByteArray> kept;

private:
    sqlite3_stmt *take(const std::string &shape, const QByteArray &text)
    {
        sqlite3_stmt *stmt = db_.takePrepared(text);
        statements_.emplace(shape, Kept{text, stmt});
        return stmt;
    }

    struct Kept {
        QByteArray sql;
        sqlite3_stmt *stmt;
    };
    Database &db_;
    std::map<std::string, QByteArray> &texts_;
    std::map<std::string, Kept> statements_;
};

bool Dataset::updatesPending() const
{
    return !log_.empty();
}

int Dataset::pendingCount() const
{
    return int(log_.size());
}

QVariantList Dataset::pendingDeletes(const QString &fieldName) const
{
    const int field = fieldIndex(fieldName);
    QVariantList values;
    if (field < 0)
        return values;
    for (const LogEntry &entry : log_)
        if (entry.kind == LogEntry::Delete)
            values.append(entry.row->values[size_t(field)]);
    return values;
}

Dataset::Written Dataset::writeEntry(const LogEntry &entry, StatementCache &cache)
{
    Row &row = *entry.row;
    const size_t n = fields_.size();
    Written written;
    written.row = entry.row;
    auto isKey = [this](size_t i) { return fields_[i]->isKey(); };
    auto keyValues = [&]() -> const std::vector<QVariant> & {
        if (keyIndexes_.empty())
            throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Schlüsselfelder; Änderungen können nicht gespeichert werden.")
                                    .arg(objectName()));
        return row.original.empty() ? row.values : row.original;
    };
    auto keyClause = [&]() {
        QString where;
        for (int k : keyIndexes_) {
            if (!where.isEmpty())
                where += QLatin1String(" AND ");
            where += quoted(fields_[size_t(k)]->name()) + QLatin1String(" IS ?");
        }
        return where;
    };

    sqlite3_stmt *stmt = nullptr;
    int bound = 0;
    switch (entry.kind) {
    case LogEntry::Insert: {
        requireRowAndOwner(entry, true, cache);
        // Per column of the table that the dataset has: 'w' written (it was
        // assigned; a null key is left for the database to assign), 'r' left
        // out and read back, because the table's DEFAULT gives it a value,
        // '-' left out and null.
        std::string shape(1, 'I');
        shape.reserve(n + 1);
        for (size_t i = 0; i < n; ++i) {
            if (!writable_[i] || (isKey(i) && row.values[i].isNull()))
                shape += '-';
            else if (row.assigned.empty() || row.assigned[i])
                shape += 'w';
            else
                shape += tableDefaults_[i].isEmpty() ? '-' : 'r';
        }
        stmt = cache.find(shape);
        if (!stmt) {
            QString columns;
            QString marks;
            QString returning;
            for (size_t i = 0; i < n; ++i) {
                const QString name = quoted(fields_[i]->name());
                if (shape[i + 1] == 'r') {
                    returning += (returning.isEmpty() ? QLatin1String(" RETURNING ") : QLatin1String(",")) + name;
                } else if (shape[i + 1] == 'w') {
                    if (!columns.isEmpty()) {
                        columns += QLatin1Char(',');
                        marks += QLatin1Char(',');
                    }
                    columns += name;
                    marks += QLatin1Char('?');
                }
            }
            const QString table = quoted(updatingTable_);
            stmt = cache.add(shape, (columns.isEmpty()
                                         ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table)
                                         : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(table, columns, marks))
                                        + returning);
        }
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == 'w')
                Database::bindValue(stmt, ++bound, row.values[i], cache.kept);
        // The key the database assigns is the new row's rowid.
        if (keyIndexes_.size() == 1 && row.values[size_t(keyIndexes_[0])].isNull())
            written.keyField = keyIndexes_[0];
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == 'r')
                written.readBack.emplace_back(int(i), QVariant());
        break;
    }
    case LogEntry::Update: {
        std::string shape(1, 'U');
        shape.reserve(n + 1);
        bool any = false;
        for (size_t i = 0; i < n; ++i) {
            const bool use = writable_[i] && !FieldValues::same(row.values[i], row.original[i]);
            shape += use ? '1' : '0';
            any = any || use;
        }
        // Also a save that changes nothing says so when its record or the
        // row it belongs to is gone.
        requireRowAndOwner(entry, any, cache);
        if (!any)
            return written;
        const std::vector<QVariant> &key = keyValues();
        stmt = cache.find(shape);
        if (!stmt) {
            QString set;
            for (size_t i = 0; i < n; ++i) {
                if (shape[i + 1] != '1')
                    continue;
                if (!set.isEmpty())
                    set += QLatin1Char(',');
                set += quoted(fields_[i]->name()) + QLatin1String("=?");
            }
            stmt = cache.add(shape, QStringLiteral("UPDATE %1 SET %2 WHERE %3").arg(quoted(updatingTable_), set, keyClause()));
        }
        for (size_t i = 0; i < n; ++i)
            if (shape[i + 1] == '1')
                Database::bindValue(stmt, ++bound, row.values[i], cache.kept);
        for (int k : keyIndexes_)
            Database::bindValue(stmt, ++bound, key[size_t(k)], cache.kept);
        break;
    }
    case LogEntry::Delete: {
        const std::vector<QVariant> &key = keyValues();
        const std::string shape(1, 'D');
        stmt = cache.find(shape);
        if (!stmt)
            stmt = cache.add(shape, QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoted(updatingTable_), keyClause()));
        for (int k : keyIndexes_)
            Database::bindValue(stmt, ++bound, key[size_t(k)], cache.kept);
        break;
    }
    }

    int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW && !written.readBack.empty()) {
        // The row as the INSERT stored it: the values its DEFAULTs gave.
        for (size_t c = 0; c < written.readBack.size(); ++c) {
            auto &[index, value] = written.readBack[c];
            QVariant raw = readColumn(stmt, int(c));
            if (!FieldValues::tryCoerce(raw, fields_[size_t(index)]->type(), value))
                value = std::move(raw);
        }
        rc = sqlite3_step(stmt);
    }
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
        const int systemErrno = sqlite3_system_errno(sqlite3_db_handle(stmt));
        sqlite3_reset(stmt);
        throw DatabaseError::fromSqlite(rc, message, {}, systemErrno);
    }
    sqlite3_reset(stmt);
    sqlite3 *db = sqlite3_db_handle(stmt);
    if (entry.kind == LogEntry::Update && sqlite3_changes(db) == 0)
        throw DatabaseError::recordGone(updatingTable_);
    if (written.keyField >= 0)
        written.key = sqlite3_last_insert_rowid(db);
    return written;
}

void Dataset::requireRowAndOwner(const LogEntry &entry, bool changes, StatementCache &cache)
{
    const Row &row = *entry.row;
    // One row, found or not, by a statement kept under its own shape.
    const auto exists = [&](const std::string &shape, const std::function<QString()> &text,
                            const std::function<void(sqlite3_stmt *, int &)> &bind) {
        sqlite3_stmt *stmt = cache.find(shape);
        if (!stmt)
            stmt = cache.add(shape, text());
        int bound = 0;
        bind(stmt, bound);
        const int rc = sqlite3_step(stmt);
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt)));
            const int systemErrno = sqlite3_system_errno(sqlite3_db_handle(stmt));
            sqlite3_reset(stmt);
            throw DatabaseError::fromSqlite(rc, message, {}, systemErrno);
        }
        sqlite3_reset(stmt);
        return rc == SQLITE_ROW;
    };
    if (entry.kind == LogEntry::Update && !changes && !keyIndexes_.empty()) {
        // An update that changes no column does not find out by itself.
        const std::vector<QVariant> &key = row.original.empty() ? row.values : row.original;
        const bool found = exists(
            "R",
            [this] {
                QString where;
                for (int k : keyIndexes_)
                    where += (where.isEmpty() ? QString() : QStringLiteral(" AND "))
                             + quoted(fields_[size_t(k)]->name()) + QLatin1String(" IS ?");
                return QStringLiteral("SELECT 1 FROM %1 WHERE %2").arg(quoted(updatingTable_), where);
            },
            [&](sqlite3_stmt *stmt, int &bound) {
                for (int k : keyIndexes_)
                    Database::bindValue(stmt, ++bound, key[size_t(k)], cache.kept);
            });
        if (!found)
            throw DatabaseError::recordGone(updatingTable_);
    }
    const auto link = ownerLinks().constFind(updatingTable_.toLower());
    if (link == ownerLinks().constEnd())
        return;
    const int field = fieldIndex(link->linkField);
    if (field < 0)
        return;
    const bool owned = exists(
        "O",
        [&] {
            return QStringLiteral("SELECT 1 FROM %1 WHERE %2 = ?")
                .arg(quoted(link->ownerTable), quoted(link->linkField));
        },
        [&](sqlite3_stmt *stmt, int &bound) {
            Database::bindValue(stmt, ++bound, row.values[size_t(field)], cache.kept);
        });
    if (!owned)
        throw DatabaseError::recordGone(link->ownerTable);
}

void Dataset::applyUpdates(const ApplyProgress &progress)
{
    checkActive();
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        post();
    if (log_.empty())
        return;
    if (!written_.empty())
        throw DatabaseError(QStringLiteral("Die Änderungen der Datenmenge '%1' sind schon geschrieben und warten "
                                           "auf den Abschluss der Transaktion.")
                                .arg(objectName()));
    if (updatingTable_.isEmpty())
        throw DatabaseError(QStringLiteral("Die Datenmenge '%1' hat keine Tabelle zum Speichern.").arg(objectName()));
    Database &db = checkedDatabase();
    // All or nothing: inside the caller's transaction a savepoint undoes a
    // partly written apply; otherwise the apply is a transaction of its own.
    const bool own = !db.inTransaction();
    db.executeKept(own ? QByteArrayLiteral("BEGIN IMMEDIATE") : QByteArrayLiteral("SAVEPOINT didud_apply"));
    std::vector<Written> written;
    written.reserve(log_.size());
    try {
        {
            StatementCache cache(db, writeTexts_);
            const int total = int(log_.size());
            for (const LogEntry &entry : log_) {
                written.push_back(writeEntry(entry, cache));
                if (progress)
                    progress(int(written.size()), total);
            }
        }
        db.executeKept(own ? QByteArrayLiteral("COMMIT") : QByteArrayLiteral("RELEASE didud_apply"));
    } catch (...) {
        if (db.inTransaction()) {
            if (own)
                sqlite3_exec(db.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
            else if (sqlite3_exec(db.handle(), "ROLLBACK TO didud_apply", nullptr, nullptr, nullptr) == SQLITE_OK)
                sqlite3_exec(db.handle(), "RELEASE didud_apply", nullptr, nullptr, nullptr);
        }
        throw;
    }
    written_ = std::move(written);
    if (own)
        commitUpdates();
    else
        db.enlist(this);
}

void Dataset::commitUpdates()
{
    if (database_)
        database_->delist(this);
    if (log_.empty() && written_.empty())
        return;
    const auto takesValues = [](const Written &w) {
        return (w.keyField >= 0 || !w.readBack.empty()) && w.row->status != Row::Deleted;
    };
    const size_t moved = size_t(std::count_if(written_.begin(), written_.end(), takesValues));
    // Only rows that take keys or values from the database can change what
    // is listed or where: committed updates and deletes are listed as they
    // are already, and the views (and the details that follow the current
    // record) need not hear of them.
    const bool active = isActive() && moved > 0;
    std::optional<RowChange> change;
    if (active) {
        change.emplace(*this);
        Q_EMIT layoutAboutToChange();
    }
    Row *current = currentRowPtr();
    for (Written &w : written_) {
        if (!takesValues(w))
            continue;
        if (w.keyField >= 0)
            w.row->values[size_t(w.keyField)] = QVariant(w.key);
        for (auto &[index, value] : w.readBack)
            w.row->values[size_t(index)] = std::move(value);
    }
    std::vector<RowPtr> placed;
    if (moved * 16 <= view_.size())
        for (const Written &w : written_)
            if (w.keyField >= 0 || !w.readBack.empty())
                placed.push_back(w.row);
    // Stored rows are unchanged from now on: a later edit of the same row
    // must be logged again, and a later delete of a row inserted here must
    // reach the database.
    for (const LogEntry &entry : log_) {
        if (entry.row->status == Row::Modified || entry.row->status == Row::Inserted) {
            entry.row->status = Row::Unchanged;
            entry.row->original.clear();
            entry.row->assigned.clear();
        }
    }
    log_.clear();
    written_.clear();
    if (!active)
        return;
    // New keys and values read back may change the listed order.
    if (!sort_.empty() && moved > 0 && !viewIsSorted()) {
        if (moved * 16 > view_.size()) {
            sortView();
        } else {
            for (const RowPtr &row : placed) {
                const int pos = rowIndex(row.get());
                if (pos < 0)
                    continue;
                view_.erase(view_.begin() + pos);
                const auto at = std::lower_bound(view_.begin(), view_.end(), row.get(),
                                                 [this](const Row *a, const Row *b) { return rowListedBefore(a, b); });
                view_.insert(at, row.get());
            }
        }
    }
    if (current)
        cur_ = rowIndex(current);
    Q_EMIT layoutChanged();
    change.reset();
    Q_EMIT currentChanged();
}

void Dataset::discardWrittenUpdates()
{
    written_.clear();
}

void Dataset::cancelUpdates()
{
    if (!isActive())
        return;
    if (state_ == DatasetState::Edit || state_ == DatasetState::Insert)
        cancel();
    if (database_)
        database_->delist(this);
    written_.clear();
    // The entries keep the rows of undone inserts alive until the view no
    // longer lists them.
    const std::vector<LogEntry> undone = std::exchange(log_, {});
    for (auto it = undone.rbegin(); it != undone.rend(); ++it) {
        const RowPtr &row = it->row;
        switch (it->kind) {
        case LogEntry::Insert:
            removeRow(row.get());
            break;
        case LogEntry::Update:
            row->values = std::move(row->original);
            row->original.clear();
            row->status = Row::Unchanged;
            break;
        case LogEntry::Delete: {
            if (!row->original.empty())
                row->values = std::move(row->original);
            row->original.clear();
            row->status = Row::Unchanged;
            restoreBookmark(row.get());
            rows_.push_back(row);
            break;
        }
        }
    }
    // Restored rows go back to their place among the others.
    std::stable_sort(rows_.begin(), rows_.end(), [](const RowPtr &a, const RowPtr &b) { return a->mark < b->mark; });
    rebuildView(true);
}
